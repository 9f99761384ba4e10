// The one error type of the program: a fatal condition with its exit status.
#pragma once

#include <stdexcept>
#include <string>

namespace rec {

// Exit statuses of the program, one per kind of failure (documented in the README).
enum ExitStatus : int {
  EXIT_COMPLETE = 0,          // a complete run
  EXIT_INSTRUCTIONS = 2,      // command line or instruction file
  EXIT_INPUT_OPEN = 3,        // an input file that cannot be opened
  EXIT_INPUT_CONTENT = 4,     // bad content in an input file
  EXIT_TOO_MANY_ANIMALS = 5,  // more coded individuals than pedigree rows
  EXIT_OUTPUT = 6,            // an output file that cannot be created or written
  EXIT_MEMORY = 7,            // out of memory
  EXIT_GENERATIONS = 8,       // "Program cannot continue"
  EXIT_COLLISIONS = 128,      // "too many collisions"
};

// A fatal error: `what()` is the one line written on standard error, `status()` the exit status.
// A message may quote bytes of an input file: each control character among them is kept as '?',
// so that a NUL does not cut the line short and a CR or LF does not break it.
class RunError : public std::runtime_error {
 public:
  RunError(int status, const std::string& message, bool explained_in_log = false)
      : std::runtime_error(one_line(message)),
        status_(status),
        explained_in_log_(explained_in_log) {}
  int status() const noexcept { return status_; }
  // True when the code that stopped the run wrote its own ERROR lines to the log, so that the
  // log needs no ERROR line of the message.
  bool explained_in_log() const noexcept { return explained_in_log_; }

 private:
  static std::string one_line(std::string s) {
    for (char& c : s) {
      const unsigned char u = static_cast<unsigned char>(c);
      if ((u < 0x20 && c != '\t') || u == 0x7F) c = '?';
    }
    return s;
  }
  int status_;
  bool explained_in_log_;
};

// Throws a RunError with the given status and message.
[[noreturn]] inline void fail(int status, const std::string& message) {
  throw RunError(status, message);
}

// Throws a RunError whose explanation, an ERROR line included, the log already holds.
[[noreturn]] inline void fail_explained_in_log(int status, const std::string& message) {
  throw RunError(status, message, true);
}

}  // namespace rec
