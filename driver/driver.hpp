// The run driver: one job from the instruction file to every result.
#pragma once

#include "pedigree/runstate.hpp"

// Runs the job named by command-line argument 1 (argv[1]) on the run state `RS`; a fatal
// condition is thrown as rec::RunError.
void CORVINDALHEMPRY(RUNSTATE_T& RS, int argc, const char* const* argv);
