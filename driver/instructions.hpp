// The instruction file and the log header.
#pragma once

#include <string>

#include "pedigree/runstate.hpp"
#include "records/streams.hpp"

// Reads the ten instruction lines of INSTRFILE into RS.INS and echoes them on the console.
void READINSTRUCTIONS(RUNSTATE_T& RS);
// The next instruction line of `in` (200 characters), comments removed; LINEREAD is the buffer.
std::string GETLINEINSTRUCTIONS(rec::InStream& in, std::string& LINEREAD);
// Lower-cases the ASCII letters of LINE in place.
void MAKELOWER(std::string& LINE);
// Writes the banner and the summary of the instructions to the log (stream RS.LOGUNIT).
void WRITEHEADERLOGFILE(RUNSTATE_T& RS);
