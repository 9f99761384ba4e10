// The scale workloads for the benchmarks: directories written by genped, generated on first use.
//
// A workload directory holds pedigree.txt, group.txt, indiv.txt and instructions.txt (file names
// relative to the directory, so a whole run starts there) and genped.txt, written last.
// The directories live under $CDH_SCALE_DATA, by default the build folder's scale-data/;
// bench/run-scale uses the same place, so a workload is generated once for all benchmarks.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace cdhbench {

// The directory of workload `name` ("W1" or "W2"), generated when it is missing or older than
// the generator; throws std::runtime_error when the generator fails.
inline std::filesystem::path workload_dir(const std::string& name) {
  namespace fs = std::filesystem;
  const char* env = std::getenv("CDH_SCALE_DATA");
  const fs::path dir = fs::path(env && *env ? env : CDH_SCALE_DATA) / name;
  const fs::path stamp = dir / "genped.txt";
  const fs::path genped = CDH_GENPED;
  std::error_code ec;
  if (!fs::exists(stamp) || fs::last_write_time(stamp, ec) < fs::last_write_time(genped, ec)) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on a chain of operator+ here.
    std::string cmd = "\"";
    cmd += genped.string();
    cmd += "\" --workload ";
    cmd += name;
    cmd += " --out \"";
    cmd += dir.string();
    cmd += "\" > \"";
    cmd += dir.string();
    cmd += ".genped.out\"";
    fs::create_directories(dir);
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("genped failed: " + cmd);
  }
  return dir;
}

}  // namespace cdhbench
