// Inbreeding coefficients read from a file instead of computed.
#pragma once

#include "pedigree/runstate.hpp"

// Sizes F to 0..NANIMTRUNC and fills it from INBRFILE, 0 for an individual without a record.
void READ_INBREEDING_FILE(RUNSTATE_T& RS);
