// Entry of the program: runs the driver and turns the one error type into an exit status.
#include <cstdio>
#include <new>
#include <string>

#include "driver/driver.hpp"
#include "records/error.hpp"
#include "records/streams.hpp"

namespace {

// Writes one error line on standard error.
void report(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  std::fputs("\r\n", stderr);
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  int status = rec::EXIT_COMPLETE;
  std::string message;
  try {
    RUNSTATE_T RS;
    CORVINDALHEMPRY(RS, argc, argv);
    // A complete run still fails when the log cannot be completed.
    rec::output_unit(rec::UNIT_LOG).close();
    rec::console().close();
    return rec::EXIT_COMPLETE;
  } catch (const rec::RunError& e) {
    status = e.status();
    message = e.what();
  } catch (const std::bad_alloc&) {
    status = rec::EXIT_MEMORY;
    message = "out of memory";
  } catch (const std::length_error&) {
    status = rec::EXIT_MEMORY;
    message = "out of memory: an array is too large";
  }
  // Every open output keeps what was written before the error.
  rec::close_all_outputs();
  if (!message.empty()) report(message);
  return status;
}
