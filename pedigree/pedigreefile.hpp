// The pedigree as used for the calculation, "CDH_pedigree.txt".
#pragma once

#include <cstdint>

#include "pedigree/runstate.hpp"

// Writes rows 1..count of IPEDTRUNC as IDs (individual, sire, dam; "0" for unknown).
void WRITE_TRUNCATED_PEDIGREE(RUNSTATE_T& RS, const PEDTABLE_T& IPEDTRUNC, std::int32_t count);
