// The row sort of a table of reals.
#pragma once

#include <cstdint>

#include "pedigree/runstate.hpp"

// Sorts the rows of RA ascending by column `key`, rows moving whole (heap sort, not stable).
void HEAPSORT2(std::int32_t n, std::int32_t key, REALTABLE_T& RA, std::int32_t ncol);
