// Generation statistics and the diagonal of D.
#pragma once

#include "pedigree/runstate.hpp"

// Sizes GEN, NCG and ECG to 0..N (N = NANIMTRUNC), fills them and NGENPED from IPEDTRUNC, and
// logs the counts.
void COMPUTE_GENERATION_STATISTICS(RUNSTATE_T& RS);
// Sets F(0) = 0, sizes DI to 0..N and fills DI(1..N) from F and IPEDTRUNC.
void COMPUTE_D_DIAGONAL(RUNSTATE_T& RS);
