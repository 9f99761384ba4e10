// Inbreeding coefficients by the algorithm of Meuwissen and Luo.
#pragma once

#include <cstdint>

#include "pedigree/runstate.hpp"

// Fills RS.F(1..N) (allocated 0..N) from the ordered pedigree PED; F(0) is -1 on return.
void MEUWISSENLUO_IN_MEM(RUNSTATE_T& RS, std::int32_t N, const PEDTABLE_T& PED);
