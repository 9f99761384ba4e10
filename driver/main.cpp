// Entry of the program: runs the driver and turns the one error type into an exit status.
#include <csignal>
#include <cstdio>
#include <new>
#include <stdexcept>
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

// Ends the log of a failed run with the error, as one record " ERROR: " and the message, unless
// the step that failed wrote its own explanation there. A log that cannot take it is left as is.
void log_error(const std::string& message, bool explained_in_log) noexcept {
  rec::OutStream& log = rec::output_unit(rec::UNIT_LOG);
  if (explained_in_log || !log.is_open()) return;
  try {
    log.write_record(" ERROR: " + message);
  } catch (...) {
    // The log's own write failure is the error being reported.
  }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
  // A console on a pipe that is closed early (a pager quit, `head`): the failed write then ends
  // the run with its exit status and message, and the log is kept, instead of the signal
  // killing the process silently.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  int status = rec::EXIT_COMPLETE;
  std::string message;
  bool explained_in_log = false;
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
    explained_in_log = e.explained_in_log();
  } catch (const std::bad_alloc&) {
    status = rec::EXIT_MEMORY;
    message = "out of memory";
  } catch (const std::length_error&) {
    status = rec::EXIT_MEMORY;
    message = "out of memory: an array is too large";
  }
  log_error(message, explained_in_log);
  // Every open output keeps what was written before the error.
  rec::close_all_outputs();
  if (!message.empty()) report(message);
  return status;
}
