// The log stream opened on a scratch file, and the records written to it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/streams.hpp"
#include "scratch_name.hpp"

namespace kt {

// Opens the log stream on a scratch file for the duration of a test.
class LogCapture {
 public:
  LogCapture() : name_(scratch_name("log") + ".txt") {
    rec::output_unit(rec::UNIT_LOG).open_replace(name_);
  }
  ~LogCapture() {
    rec::output_unit(rec::UNIT_LOG).close_quietly();
    std::remove(name_.c_str());
  }
  // Every record written so far, each with its CR LF.
  std::string bytes() {
    rec::output_unit(rec::UNIT_LOG).flush();
    std::ifstream in(name_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string name_;
};

}  // namespace kt
