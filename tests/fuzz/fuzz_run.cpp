// Fuzz target: whole runs on an arbitrary pedigree file with fixed lists. The input is the
// pedigree file; each input is run twice, with the inbreeding coefficients computed and all
// ancestors kept, and with them read from a fixed file and the pedigree truncated to two
// generations. A run ends complete or with a rec::RunError, the expected end of a bad input.
#include <cstdint>
#include <filesystem>
#include <string>

#include "driver/driver.hpp"
#include "fuzz_support.hpp"
#include "pedigree/runstate.hpp"
#include "records/error.hpp"
#include "records/streams.hpp"

namespace {

// Writes the fixed files of the runs into the scratch folder and makes it the working folder,
// where the runs also write their results.
void prepare() {
  static const bool done = [] {
    cdhfuzz::silence_console();
    const auto& dir = cdhfuzz::scratch_dir();
    std::filesystem::current_path(dir);
    const std::string common = "group.txt\nindiv.txt\n";
    const std::string tail = "single 0\navrel.txt popavrel.txt\n4\nlog.txt\n";
    cdhfuzz::write_file(dir / "computed.txt",
                        "pedigree.txt\n1 2 3\n" + common + "!calculate\n" + tail + "0\n");
    cdhfuzz::write_file(dir / "fromfile.txt",
                        "pedigree.txt\n1 2 3\n" + common + "inbr.txt 1 2\n" + tail + "2\n");
    cdhfuzz::write_file(dir / "group.txt", "A\nB\nC\nK\n1\n2\nA\n");
    cdhfuzz::write_file(dir / "indiv.txt", "K\nD\nE\n3\nX\n");
    cdhfuzz::write_file(dir / "inbr.txt", "A 0\nB 0.25\nK 0.125\nD 0\nE 0.5\n1 0\n3 0.0625\n");
    return true;
  }();
  (void)done;
}

void run(const char* instructions) {
  RUNSTATE_T RS;
  const char* argv[] = {"corvindalhempry", instructions, nullptr};
  try {
    CORVINDALHEMPRY(RS, 2, argv);
  } catch (const rec::RunError&) {
  }
  // The end of the process: every stream closed, ready for the next run.
  rec::close_all_outputs();
  rec::input_unit(rec::UNIT_INSTRUCTIONS).close();
  rec::input_unit(rec::UNIT_INPUT).close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  prepare();
  cdhfuzz::write_file("pedigree.txt", data, size);
  run("computed.txt");
  run("fromfile.txt");
  return 0;
}
