// Generation statistics and the diagonal of D.
#pragma once

#include "pedigree/runstate.hpp"

// Fills GEN, NCG, ECG and NGENPED from IPEDTRUNC (N = NANIMTRUNC) and logs the counts.
void COMPUTE_GENERATION_STATISTICS(RUNSTATE_T& RS);
// Sets F(0) = 0 and fills DI(1..N) from F and IPEDTRUNC.
void COMPUTE_D_DIAGONAL(RUNSTATE_T& RS);
