// Inbreeding coefficients read from a file instead of computed.
#pragma once

#include "pedigree/runstate.hpp"

// Fills F(0..NANIMTRUNC) from INBRFILE; F must already have NANIMTRUNC + 1 elements.
void READ_INBREEDING_FILE(RUNSTATE_T& RS);
