// Test support for the file phases of the pedigree: a fresh working folder with an open log and
// an empty ID table, the records of a file, the console of a call and the error that ends one.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pedigree/runstate.hpp"
#include "records/error.hpp"
#include "records/streams.hpp"
#include "support/files.hpp"

namespace phase_test {

// Each test runs in a folder of its own (the writers write to the working folder), with the log
// open on stream 31 as "run.log" and a run state whose ID table is constructed.
class PhaseWorkdir : public ::testing::Test {
 protected:
  void SetUp() override {
    work_.emplace("phase");
    rec::output_unit(rec::UNIT_LOG).open_new_or_old("run.log");
    RS.LOGUNIT = rec::UNIT_LOG;
    RS.IDTABLE = CONSTRUCTOR_TABLECHAR_T(static_cast<std::int32_t>(LENID));
  }

  void TearDown() override {
    rec::output_unit(rec::UNIT_LOG).close_quietly();
    rec::output_unit(rec::UNIT_RESULT).close_quietly();
    rec::input_unit(rec::UNIT_INPUT).close();
    work_.reset();
  }

  // Splits CR LF records; a record without its CR LF fails the test.
  static std::vector<std::string> records(const std::string& bytes) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < bytes.size()) {
      const std::size_t end = bytes.find("\r\n", start);
      if (end == std::string::npos) {
        ADD_FAILURE() << "record without CR LF: " << bytes.substr(start);
        break;
      }
      out.push_back(bytes.substr(start, end - start));
      start = end + 2;
    }
    return out;
  }

  // The log records written so far.
  static std::vector<std::string> log_lines() {
    rec::output_unit(rec::UNIT_LOG).flush();
    return records(support::read_file("run.log"));
  }

  // Adds the IDs to the ID table in order, so that the n-th gets entry number n.
  void add_ids(const std::vector<std::string>& ids) {
    for (const std::string& id : ids) ADD_TABLECHAR_T(RS.IDTABLE, id);
  }

  RUNSTATE_T RS;

 private:
  std::optional<support::WorkDir> work_;  // from SetUp to TearDown
};

// Runs `body` and returns what it wrote on the console.
template <class F>
std::string console_of(F&& body) {
  ::testing::internal::CaptureStdout();
  try {
    body();
  } catch (...) {
    rec::console().flush();
    ::testing::internal::GetCapturedStdout();
    throw;
  }
  rec::console().flush();
  return ::testing::internal::GetCapturedStdout();
}

// Runs `body`, which must end the run, and returns the error with its status.
template <class F>
rec::RunError run_error(F&& body) {
  try {
    body();
  } catch (const rec::RunError& e) {
    return e;
  }
  ADD_FAILURE() << "the run did not end";
  return rec::RunError(0, "");
}

}  // namespace phase_test
