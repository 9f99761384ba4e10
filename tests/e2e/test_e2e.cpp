// End-to-end runs of the built program: each case copies a fixture directory into a fresh
// working directory, runs the program there and compares the exit status, the console, the
// error stream and every file the run wrote, byte for byte, with the golden files of the case.
//
// Golden files live in tests/e2e/golden/<case>/: status.txt, console.txt, stderr.txt and one
// file per output of the run under its own name. A file the run writes that has no golden file
// fails the case. With CDH_UPDATE_GOLDEN=1 in the environment the cases rewrite their golden
// files instead (review every changed line before committing them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/run_program.hpp"

namespace fs = std::filesystem;

namespace {

using e2e::files_of;
using e2e::write_file;

struct E2E {
  std::string name;               // the case: golden files in golden/<name>
  fs::path fixture;               // copied into the working directory (may be empty)
  std::vector<std::string> args;  // command-line arguments
};

// Runs one case and compares (or, in update mode, rewrites) its golden files.
void run_case(const E2E& c) {
  SCOPED_TRACE(c.name);
  const fs::path base = e2e::case_dir("cdh_e2e", c.name);
  const fs::path work = base / "work";
  fs::create_directories(work);
  if (!c.fixture.empty()) {
    for (const auto& e : fs::directory_iterator(c.fixture)) {
      if (e.is_regular_file()) fs::copy_file(e.path(), work / e.path().filename());
    }
  }
  const auto before = files_of(work);

  const e2e::Run run = e2e::run_program(work, c.args, base);
  ASSERT_TRUE(run.exited) << c.name;

  // What the run produced: the three streams and every new or changed file.
  std::map<std::string, std::string> got;
  got["status.txt"] = std::to_string(run.status) + "\n";
  got["console.txt"] = run.console;
  got["stderr.txt"] = run.errors;
  for (const auto& [name, bytes] : files_of(work)) {
    auto it = before.find(name);
    if (it == before.end() || it->second != bytes) got[name] = bytes;
  }

  const fs::path golden = fs::path(CDH_SOURCE_DIR) / "tests" / "e2e" / "golden" / c.name;
  const auto want = files_of(golden);
  if (std::getenv("CDH_UPDATE_GOLDEN")) {
    fs::remove_all(golden);
    fs::create_directories(golden);
    for (const auto& [name, bytes] : got) write_file(golden / name, bytes);
    // Golden files of inputs that the run must leave alone are kept.
    for (const auto& [name, bytes] : want) {
      if (!got.count(name) && before.count(name)) write_file(golden / name, bytes);
    }
    return;
  }
  ASSERT_FALSE(want.empty()) << "no golden files in " << golden;
  for (const auto& [name, bytes] : want) {
    const auto it = got.find(name);
    if (it == got.end()) {
      // A golden file for an input the run must leave as it was.
      const auto in = before.find(name);
      ASSERT_NE(in, before.end()) << name << " was not written";
      EXPECT_EQ(in->second, bytes) << name << " differs from its golden file";
      continue;
    }
    EXPECT_EQ(it->second, bytes) << name << " differs from its golden file";
  }
  for (const auto& [name, bytes] : got) {
    EXPECT_TRUE(want.count(name)) << "the run wrote " << name << ", which has no golden file";
  }
}

fs::path fixture(const std::string& name) {
  return fs::path(CDH_SOURCE_DIR) / "tests" / "e2e" / "fixtures" / name;
}

TEST(EndToEnd, CommandLineAndInstructionFile) {
  run_case({"no_argument", {}, {}});
  run_case({"missing_instruction_file", {}, {"job.txt"}});
  run_case({"bad_field_numbers", fixture("bad_field_numbers"), {"job.txt"}});
  run_case({"blank_log_name", fixture("blank_log_name"), {"job.txt"}});
  // An argument longer than 100 characters is cut to its first 100: the file of that name is read.
  run_case({"long_argument", fixture("long_argument"), {std::string(96, 'j') + ".txt_more"}});
}

// Complete runs whose every output was derived by hand from the worked examples: coefficients
// computed or read from a file (a stale "CDH_InbrCoef.txt" stays as it was), a truncation, and a
// negative number of generations (all ancestors kept; only the log header differs). The worked
// case also replaces a longer old log.
TEST(EndToEnd, CompleteRuns) {
  for (const char* name : {"worked", "from_file", "truncated", "negative_generations"}) {
    run_case({name, fixture(name), {"job.txt"}});
  }
}

// The example jobs of the README; their results were checked against an independent
// computation of the relationship matrix.
TEST(EndToEnd, ExampleJobs) {
  const fs::path examples = fs::path(CDH_SOURCE_DIR) / "examples";
  run_case({"example_job", examples, {"job.txt"}});
  run_case({"example_job_multiple", examples, {"job_multiple.txt"}});
}

// Runs that end on bad input: the log keeps every line written before the error. Parents
// without a record beyond the headroom of the pedigree tables end the run in the ordering step,
// after its console line.
TEST(EndToEnd, RunsThatEndEarly) {
  for (const char* name : {"missing_pedigree", "neither_keyword", "cycle", "one_member_group",
                           "cannot_continue", "too_many_parents"}) {
    run_case({name, fixture(name), {"job.txt"}});
  }
}

}  // namespace
