// Truncation to generations of ancestors: kept set, new codes, maps, console lines and the stop.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "pedigree/truncation.hpp"
#include "records/error.hpp"
#include "records/streams.hpp"
#include "support/files.hpp"

namespace {

using Codes = std::vector<std::int32_t>;
using Rows = std::vector<std::pair<std::int32_t, std::int32_t>>;

const std::string kProgress =
    "  Assigning generation numbers ...\r\n"
    "  Updating generation numbers ...\r\n";
const std::string kStop =
    " \r\n"
    "  ERROR: Number of generations exceeded maximum.\r\n"
    "  An animal is its own ancestor.\r\n"
    "  Possibly a non-unique ID exists in the pedigree.\r\n";

// The console lines of a run that passes, with `kept` individuals kept.
std::string console_lines(std::int32_t kept) {
  std::string n = std::to_string(kept);
  return kProgress +
         "  Truncating pedigree to specified number of generations of ancestors ...\r\n"
         "  Storing pedigree records in generation order ...\r\n"
         "  New number of individuals in pedigree after truncation " +
         std::string(12 - n.size(), ' ') + n + "\r\n";
}

// One call of the truncation on a pedigree in current codes; entry numbers are `entry` (current
// code to entry number) or, when empty, the codes themselves.
struct Truncation {
  PEDTABLE_T ped;
  std::int32_t n = 0;
  Codes new2old, old2new;
  std::string console;
  int status = -1;  // the status of the error that ended the call, -1 when none did
  std::string message;

  Truncation(const Rows& rows, Codes inmk, std::int32_t ngen, Codes entry = {}) {
    n = std::int32_t(rows.size());
    ped.create(n + 2);
    for (std::int32_t i = 1; i <= n; ++i) {
      ped(i, 1) = rows[i - 1].first;
      ped(i, 2) = rows[i - 1].second;
    }
    // Rows beyond N are not part of the pedigree but must come back 0 as well.
    ped(n + 2, 1) = 7;
    ped(n + 2, 2) = 7;
    new2old.assign(n + 1, 0);
    old2new.assign(n + 1, 0);
    for (std::int32_t i = 1; i <= n; ++i) {
      new2old[i] = entry.empty() ? i : entry[i - 1];
      old2new[new2old[i]] = i;
    }
    inmk.insert(inmk.begin(), 0);
    testing::internal::CaptureStdout();
    try {
      TRUNCATEPEDIGREE(ped, n, inmk, std::int32_t(inmk.size()) - 1, old2new, new2old, ngen);
    } catch (const rec::RunError& e) {
      status = e.status();
      message = e.what();
    }
    console = testing::internal::GetCapturedStdout();
  }

  // Rows 1..n of the pedigree, and a check that every other row holds 0.
  Rows rows() const {
    Rows r;
    for (std::int32_t i = 1; i <= n; ++i) r.emplace_back(ped(i, 1), ped(i, 2));
    for (std::int32_t i = n + 1; i <= ped.rows; ++i) {
      EXPECT_EQ(ped(i, 1), 0) << "row " << i;
      EXPECT_EQ(ped(i, 2), 0) << "row " << i;
    }
    return r;
  }
};

Codes from1(Codes v) {
  v.insert(v.begin(), 0);
  return v;
}

// M, A, B, D, E, G, H: each code is also the entry number.
const Rows kExample = {{0, 0}, {0, 0}, {0, 0}, {2, 3}, {4, 0}, {5, 1}, {4, 0}};

struct TruncCase {
  const char* name;
  Rows ped;
  Codes inmk;
  std::int32_t ngen;
  Codes entry;    // current code to entry number; empty: the same
  Rows expected;  // the new pedigree
  Codes new2old;  // from 1, every element
  Codes old2new;  // from 1, every element
};

TEST(TRUNCATEPEDIGREE, Cases) {
  const TruncCase cases[] = {
      {"worked example, 2 generations",
       kExample,
       {6, 6},
       2,
       {},
       {{0, 0}, {0, 0}, {1, 0}, {3, 2}},
       {4, 1, 5, 6, 0, 0, 0},
       {2, 0, 0, 1, 3, 4, 0}},
      {"worked example, 1 generation",
       kExample,
       {6, 6},
       1,
       {},
       {{0, 0}, {0, 0}, {2, 1}},
       {1, 5, 6, 0, 0, 0, 0},
       {1, 0, 0, 0, 2, 3, 0}},
      {"worked example, 3 generations",
       kExample,
       {6, 6},
       3,
       {},
       {{0, 0}, {0, 0}, {1, 2}, {0, 0}, {3, 0}, {5, 4}},
       {2, 3, 4, 1, 5, 6, 0},
       {4, 1, 2, 3, 5, 6, 0}},
      // The same pedigree with entry numbers in reverse: the maps go through them.
      {"worked example, entry numbers reversed",
       kExample,
       {2},
       2,
       {7, 6, 5, 4, 3, 2, 1},
       {{0, 0}, {0, 0}, {1, 0}, {3, 2}},
       {4, 7, 3, 2, 0, 0, 0},
       {0, 4, 3, 1, 0, 0, 2}},
      // P, A, S, X1, X2: X1 marks A at its limit, so X2 does not enter A and P is dropped.
      {"order of interest: X1 first",
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {2, 0}},
       {4, 5},
       2,
       {},
       {{0, 0}, {1, 0}, {2, 0}, {1, 0}},
       {2, 3, 4, 5, 0},
       {0, 1, 2, 3, 4}},
      {"order of interest: X2 first",
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {2, 0}},
       {5, 4},
       2,
       {},
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {2, 0}},
       {1, 2, 3, 4, 5},
       {1, 2, 3, 4, 5}},
      // P, Q, A, B, X: A deferred at depth 1, marked at depth 2 through B, popped at depth 1.
      {"deferred dam marked meanwhile",
       {{0, 0}, {0, 0}, {1, 2}, {3, 0}, {4, 3}},
       {5},
       2,
       {},
       {{0, 0}, {0, 0}, {1, 2}, {3, 0}, {4, 3}},
       {1, 2, 3, 4, 5},
       {1, 2, 3, 4, 5}},
      // 3 is first reached at the limit from 4, then traced again from depth 0.
      {"interest reached first as an ancestor",
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}},
       {4, 3},
       1,
       {},
       {{0, 0}, {1, 0}, {2, 0}},
       {2, 3, 4, 0},
       {0, 1, 2, 3}},
      {"no individual of interest",
       kExample,
       {},
       5,
       {},
       {},
       {0, 0, 0, 0, 0, 0, 0},
       {0, 0, 0, 0, 0, 0, 0}},
      {"empty pedigree", {}, {}, 3, {}, {}, {}, {}},
      // Negative codes count as unknown parents.
      {"negative parent code", {{0, 0}, {1, -1}}, {2}, 4, {}, {{0, 0}, {1, 0}}, {1, 2}, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Truncation r(c.ped, c.inmk, c.ngen, c.entry);
    EXPECT_EQ(r.rows(), c.expected);
    EXPECT_EQ(r.new2old, from1(c.new2old));
    EXPECT_EQ(r.old2new, from1(c.old2new));
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.console, console_lines(std::int32_t(c.expected.size())));
  }
}

// A line of descent of `length` individuals, each the sire of the next.
Rows line_of_descent(std::int32_t length) {
  Rows rows;
  for (std::int32_t i = 1; i <= length; ++i) rows.emplace_back(i - 1, 0);
  return rows;
}

class TruncateStop : public testing::Test {
 protected:
  void SetUp() override {
    log_name_ = support::temp_path("truncate_stop_log.txt");
    rec::output_unit(rec::UNIT_LOG).open_replace(log_name_);
    rec::output_unit(rec::UNIT_LOG).write_record(" before");
  }
  void TearDown() override {
    rec::output_unit(rec::UNIT_LOG).close();
    std::remove(log_name_.c_str());
  }
  // The log as it stands after a close.
  std::string log() {
    rec::output_unit(rec::UNIT_LOG).close();
    return support::read_file(log_name_);
  }
  std::string log_name_;
};

TEST_F(TruncateStop, NinetyNineGenerationsPass) {
  Truncation r(line_of_descent(99), {99}, 200);
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.n, 99);
  EXPECT_EQ(r.rows(), line_of_descent(99));
  EXPECT_EQ(log(), " before\r\n");
}

TEST_F(TruncateStop, TooManyGenerationsStop) {
  const struct {
    const char* name;
    Rows ped;
  } cases[] = {
      {"a line of 100", line_of_descent(100)},
      {"own sire", {{0, 0}, {2, 0}}},
      {"two-code cycle through a dam", {{0, 2}, {1, 0}, {2, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rec::output_unit(rec::UNIT_LOG).open_replace(log_name_);
    rec::output_unit(rec::UNIT_LOG).write_record(" before");
    Truncation r(c.ped, {1}, 1);
    EXPECT_EQ(r.status, rec::EXIT_GENERATIONS);
    EXPECT_EQ(r.message, "Program cannot continue");
    EXPECT_EQ(r.console, kProgress + kStop);
    EXPECT_EQ(log(), " before\r\n" + kStop);
  }
}

}  // namespace
