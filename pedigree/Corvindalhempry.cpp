// The run driver: the steps of a run in their order.
#include "pedigree/Corvindalhempry.hpp"

#include "records/error.hpp"

void CORVINDALHEMPRY(RUNSTATE_T& RS, int argc, const char* const* argv) {
  (void)RS;
  (void)argc;
  (void)argv;
  rec::fail(rec::EXIT_INSTRUCTIONS, "corvindalhempry: the run driver is not built yet");
}
