// Truncation of the pedigree to the individuals of interest and their ancestors.
#pragma once

#include <cstdint>
#include <vector>

#include "pedigree/runstate.hpp"

// Keeps the individuals of interest INMK(1..NINMK) (ID-table entry numbers) and the ancestors a
// depth-first tracing reaches within NGEN generations, renumbered in generation order; rewrites
// PEDIGREE, NANIMTRUNC, OLD2NEW and NEW2OLD. Works on its arguments alone; a pedigree whose
// generations cannot be numbered ends the run (console, log on stream 31, then the stop).
void TRUNCATEPEDIGREE(PEDTABLE_T& PEDIGREE, std::int32_t& NANIMTRUNC,
                      const std::vector<std::int32_t>& INMK, std::int32_t NINMK,
                      std::vector<std::int32_t>& OLD2NEW, std::vector<std::int32_t>& NEW2OLD,
                      std::int32_t NGEN);
