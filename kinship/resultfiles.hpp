// The result files: mean kinship per individual and per group member, inbreeding coefficients.
#pragma once

#include <cstdint>

#include "pedigree/runstate.hpp"

// Writes POPAVRELFILE: rows 1..count of the sorted POPAVREL.
void WRITE_POP_AV_REL(RUNSTATE_T& RS, std::int32_t count);
// Writes AVRELFILE: one record per COMP_AV(1..count).
void WRITE_AV_REL(RUNSTATE_T& RS, std::int32_t count);
// Writes "CDH_InbrCoef.txt": the ID and F of codes 1..count.
void WRITE_F(RUNSTATE_T& RS, std::int32_t count);
