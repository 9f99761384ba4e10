// The small valid job that the instruction and end-to-end tests start from: ten instruction
// lines, the pedigree of ten individuals and the two lists they name.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace support {

// The ten instruction lines, line 1 first.
inline const std::vector<std::string> kValidJob = {"ped.txt",
                                                   "1 2 3",
                                                   "group.txt",
                                                   "indiv.txt",
                                                   "!calculate",
                                                   "single 0",
                                                   "avrel.txt popavrel.txt",
                                                   "2",
                                                   "run.log",
                                                   "0"};

// The pedigree file of the job: ten individuals, I1 to I10.
inline constexpr const char* kValidPedigree =
    "I1 0 0\nI2 0 0\nI3 I1 I2\nI4 I1 I2\nI5 I3 I4\nI6 I3 0\nI7 I5 I6\nI8 0 0\nI9 I8 I7\n"
    "I10 I8 0\n";
// The group list (three members) and the individual list of the job.
inline constexpr const char* kValidGroup = "I3\nI4\nI5\n";
inline constexpr const char* kValidIndividuals = "I5\nI1\n";

// The instruction file of the job, line n (from 1) replaced where `with` gives one, each line
// ending in `end`.
inline std::string job_text(const std::vector<std::pair<int, std::string>>& with = {},
                            const std::string& end = "\n") {
  std::vector<std::string> lines = kValidJob;
  for (const auto& [n, text] : with) lines[static_cast<std::size_t>(n - 1)] = text;
  std::string text;
  for (const auto& line : lines) text += line + end;
  return text;
}

}  // namespace support
