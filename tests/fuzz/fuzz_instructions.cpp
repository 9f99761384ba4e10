// Fuzz target: the instruction-file reader over arbitrary bytes. Reading ends either with the
// settings read or with a rec::RunError, the expected end of an unreadable file; the settings'
// texts always keep their widths.
#include <cstdint>

#include "driver/instructions.hpp"
#include "fuzz_support.hpp"
#include "pedigree/runstate.hpp"
#include "records/error.hpp"
#include "records/streams.hpp"
#include "records/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cdhfuzz::silence_console();
  const auto name = cdhfuzz::scratch_dir() / "instructions.txt";
  cdhfuzz::write_file(name, data, size);
  RUNSTATE_T RS;
  RS.INSTRFILE = rec::fit(name.string(), 100);
  try {
    READINSTRUCTIONS(RS);
    const INSTRUCTIONS_T& I = RS.INS;
    for (const std::string* s :
         {&I.PEDFILE, &I.GROUPFILE, &I.INDIVFILE, &I.AVRELFILE, &I.POPAVRELFILE, &I.LOGFILE})
      if (s->size() != 100) __builtin_trap();
    if (I.CALCINBR && I.INBRFILE != std::string(100, ' ')) __builtin_trap();
  } catch (const rec::RunError&) {
  }
  // A failed read leaves the instruction file open, as the program's end would close it.
  rec::input_unit(rec::UNIT_INSTRUCTIONS).close();
  rec::close_all_outputs();
  return 0;
}
