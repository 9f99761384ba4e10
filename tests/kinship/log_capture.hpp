// The log stream opened on a temporary file, and the records written to it.
#pragma once

#include <cstdio>
#include <string>

#include "records/streams.hpp"
#include "support/files.hpp"

namespace kt {

// Opens the log stream on a temporary file for the duration of a test.
class LogCapture {
 public:
  LogCapture() : name_(support::temp_path("log.txt")) {
    rec::output_unit(rec::UNIT_LOG).open_new_or_old(name_);
  }
  ~LogCapture() {
    rec::output_unit(rec::UNIT_LOG).close_quietly();
    std::remove(name_.c_str());
  }
  // Every record written so far, each with its CR LF.
  std::string bytes() {
    rec::output_unit(rec::UNIT_LOG).flush();
    return support::read_file(name_);
  }

 private:
  std::string name_;
};

}  // namespace kt
