// Parent-before-offspring ordering by a post-order depth-first numbering.
#pragma once

#include <cstdint>
#include <vector>

#include "pedigree/runstate.hpp"

// Thrown by GETORDER when an individual is its own ancestor; `code` is one on the cycle.
struct PEDIGREE_CYCLE {
  std::int32_t code;
};

// Numbers codes 1..N so that parents precede offspring: ORDER (1..N) gets position to code and
// POSITION (1..N), when given, code to position; the last M codes are pre-placed at 1..M.
// Throws PEDIGREE_CYCLE for a cyclic pedigree.
void GETORDER(const PEDTABLE_T& PED, std::int32_t N, std::int32_t M,
              std::vector<std::int32_t>& ORDER, std::vector<std::int32_t>* POSITION = nullptr);
