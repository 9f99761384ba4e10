// Parent-before-offspring ordering: positions, pre-placed codes, cycles and deep lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "pedigree/ordering.hpp"
#include "records/error.hpp"

namespace {

using Codes = std::vector<std::int32_t>;
using Rows = std::vector<std::pair<std::int32_t, std::int32_t>>;

// A pedigree table of `extra` more rows than `rows` (rows beyond them hold 0).
PEDTABLE_T make_ped(const Rows& rows, std::int32_t extra = 0) {
  PEDTABLE_T ped;
  ped.create(std::int32_t(rows.size()) + extra);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ped(std::int32_t(i) + 1, 1) = rows[i].first;
    ped(std::int32_t(i) + 1, 2) = rows[i].second;
  }
  return ped;
}

// `v` with the unused element 0 in front.
Codes from1(Codes v) {
  v.insert(v.begin(), 0);
  return v;
}

// The numbering as a recursive walk, for comparison on random pedigrees.
void reference_walk(const PEDTABLE_T& ped, Codes& ifdp, std::int32_t i, std::int32_t& number,
                    std::int32_t limit) {
  if (i == 0 || i >= limit || ifdp[i] != 0) return;
  reference_walk(ped, ifdp, ped(i, 1), number, limit);
  reference_walk(ped, ifdp, ped(i, 2), number, limit);
  ifdp[i] = ++number;
}

struct OrderCase {
  const char* name;
  Rows ped;
  std::int32_t m;
  Codes new2old;  // position to code, from position 1
};

TEST(GETORDER, Examples) {
  const OrderCase cases[] = {
      // A 0 0 / B 0 0 / K A B / A X 0: A 1, B 2, K 3, X 4 (X a parent without a record).
      {"four-line file", {{4, 0}, {0, 0}, {1, 2}, {0, 0}}, 0, {4, 1, 2, 3}},
      // D K E / K A B / A / B / E: the sire's line (K, A, B) before the dam E.
      {"sire line first", {{2, 5}, {3, 4}, {0, 0}, {0, 0}, {0, 0}}, 0, {3, 4, 2, 5, 1}},
      {"already ordered", {{0, 0}, {0, 0}, {1, 2}, {3, 0}, {3, 4}}, 0, {1, 2, 3, 4, 5}},
      {"founders only", {{0, 0}, {0, 0}, {0, 0}}, 0, {1, 2, 3}},
      {"shared parents numbered once", {{3, 4}, {3, 4}, {0, 0}, {0, 0}}, 0, {3, 4, 1, 2}},
      {"nothing", {}, 0, {}},
      // Code 4 is pre-placed at position 1 and its own parent 1 is not followed from it.
      {"one pre-placed code", {{0, 0}, {1, 0}, {2, 4}, {1, 0}}, 1, {4, 1, 2, 3}},
      {"all pre-placed", {{2, 0}, {0, 0}}, 2, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PEDTABLE_T ped = make_ped(c.ped, 3);
    const std::int32_t n = std::int32_t(c.ped.size());
    Codes order{99}, position{99, 98};
    GETORDER(ped, n, c.m, order, &position);
    EXPECT_EQ(order, from1(c.new2old));
    ASSERT_EQ(position.size(), order.size());
    for (std::int32_t p = 1; p <= n; ++p) EXPECT_EQ(position[order[p]], p);
    // Without the fifth argument the order is the same.
    Codes alone;
    GETORDER(ped, n, c.m, alone);
    EXPECT_EQ(alone, order);
  }
}

TEST(GETORDER, SameAsTheRecursiveWalkOnRandomPedigrees) {
  std::mt19937 rng(20261221);
  for (int round = 0; round < 300; ++round) {
    const std::int32_t n = 1 + std::int32_t(rng() % 60);
    const std::int32_t m = round % 4 == 0 ? std::int32_t(rng() % (n + 1)) : 0;
    // An acyclic pedigree on hidden ranks, then coded in a random order.
    Codes code(n + 1);
    for (std::int32_t i = 1; i <= n; ++i) code[i] = i;
    std::shuffle(code.begin() + 1, code.end(), rng);
    PEDTABLE_T ped;
    ped.create(n);
    for (std::int32_t r = 2; r <= n; ++r) {
      for (int k = 1; k <= 2; ++k) {
        if (rng() % 3 != 0) ped(code[r], k) = code[1 + rng() % (r - 1)];
      }
    }
    Codes expected(n + 1, 0);
    std::int32_t number = 0;
    for (std::int32_t j = n - m + 1; j <= n; ++j) expected[j] = ++number;
    for (std::int32_t j = 1; j <= n - m; ++j) reference_walk(ped, expected, j, number, n - m + 1);

    Codes order, position;
    GETORDER(ped, n, m, order, &position);
    ASSERT_EQ(position, expected) << "round " << round;
  }
}

TEST(GETORDER, CycleNamesACodeOnIt) {
  const struct {
    const char* name;
    Rows ped;
    Codes on_cycle;
  } cases[] = {
      {"own sire", {{0, 0}, {2, 1}}, {2}},
      {"own dam", {{0, 0}, {1, 2}}, {2}},
      {"three codes through sires", {{3, 0}, {1, 0}, {2, 0}, {0, 0}}, {1, 2, 3}},
      // Root 1 is below the cycle 2 -> 4 -> 3 -> 2 (through a dam) but not on it.
      {"reached from below, through a dam", {{2, 0}, {0, 4}, {2, 0}, {3, 0}}, {2, 3, 4}},
      {"after a clean part", {{0, 0}, {1, 0}, {1, 2}, {5, 3}, {4, 0}}, {4, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PEDTABLE_T ped = make_ped(c.ped);
    Codes order;
    try {
      GETORDER(ped, std::int32_t(c.ped.size()), 0, order);
      ADD_FAILURE() << "no cycle reported";
    } catch (const PEDIGREE_CYCLE& e) {
      EXPECT_NE(std::find(c.on_cycle.begin(), c.on_cycle.end(), e.code), c.on_cycle.end())
          << "code " << e.code;
    }
  }
}

TEST(GETORDER, MoreIndividualsThanRowsIsAnError) {
  const PEDTABLE_T ped = make_ped({{0, 0}, {1, 0}});
  Codes order;
  try {
    GETORDER(ped, 3, 0, order);
    FAIL() << "no error";
  } catch (const rec::RunError& e) {
    EXPECT_EQ(e.status(), rec::EXIT_TOO_MANY_ANIMALS);
  }
}

// A line of descent of a million individuals coded youngest first: the walk from code 1 goes
// a million generations deep.
TEST(GETORDER, MillionGenerationLine) {
  const std::int32_t n = 1000000;
  PEDTABLE_T ped;
  ped.create(n);
  for (std::int32_t i = 1; i < n; ++i) ped(i, i % 2 ? 1 : 2) = i + 1;
  Codes order, position;
  GETORDER(ped, n, 0, order, &position);
  for (std::int32_t p = 1; p <= n; ++p) ASSERT_EQ(order[p], n + 1 - p);
  ped(n, 1) = 1;  // the oldest becomes the youngest's offspring
  EXPECT_THROW(GETORDER(ped, n, 0, order), PEDIGREE_CYCLE);
}

}  // namespace
