// Inbreeding coefficients by the algorithm of Meuwissen and Luo.
#pragma once

#include <cstdint>

#include "pedigree/runstate.hpp"

// Sizes RS.F to 0..N and fills F(1..N) from the ordered pedigree PED; F(0) is -1 on return. The
// walks share out over `threads` threads (0: as many as the CPUs the run may use); every
// coefficient is the same to the last bit whatever the number of threads.
void MEUWISSENLUO_IN_MEM(RUNSTATE_T& RS, std::int32_t N, const PEDTABLE_T& PED,
                         unsigned threads = 0);
