// The fixed widths of the run's texts: a shorter value is blank-padded, a longer one cut.
#pragma once

#include <cstddef>

// Individual IDs, the code of unknown parents, and the fields of pedigree and inbreeding-file
// records.
inline constexpr std::size_t LENID = 25;
// File names, the instruction file's path included.
inline constexpr std::size_t LENFILE = 100;
// Instruction lines.
inline constexpr std::size_t LENLINE = 200;
