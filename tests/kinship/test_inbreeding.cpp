// Inbreeding coefficients: the worked example and the cases the walk and the shortcut meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kinship/inbreeding.hpp"
#include "kinship_fixture.hpp"
#include "support/failing_allocator.hpp"
#include "support/failing_threads.hpp"

namespace {

// F as the walk leaves it, from an F of another size whose every element is `initial`: the walk
// sizes F to 0..N itself and sets every element.
std::vector<double> inbreeding(const kt::Rows& rows, double initial = 0.0) {
  RUNSTATE_T RS;
  const PEDTABLE_T p = kt::pedigree(rows);
  RS.F.assign(3, initial);
  MEUWISSENLUO_IN_MEM(RS, p.rows, p);
  return RS.F;
}

TEST(Inbreeding, WorkedExampleAndSelfingsThatReadEveryD) {
  // Rows 8 to 10 are offspring of 7 with itself, of 6 with itself and of 7 with 6: their
  // walks pass every D of the example (D(7) = 0.6875, D(6) = 0.4375, ...), so a wrong D shows.
  kt::Rows rows = kt::worked_example();
  rows.insert(rows.end(), {{7, 7}, {6, 6}, {7, 6}});
  const std::vector<double> F = inbreeding(rows, 9.0);
  const std::vector<double> want = {-1, 0, 0, 0, 0, 0.25, 0.25, 0, 0.5, 0.625, 0.21875};
  EXPECT_EQ(F, want);
}

TEST(Inbreeding, ShortcutSwappedColumnsSelfingAndUnknownParents) {
  struct Case {
    const char* what;
    kt::Rows rows;
    std::vector<double> want;
  };
  const std::vector<Case> cases = {
      {"same sire and dam", {{0, 0}, {1, 1}}, {-1, 0, 0.5}},
      {"adjacent full sibs",
       {{0, 0}, {0, 0}, {1, 2}, {1, 2}, {3, 4}, {3, 4}},
       {-1, 0, 0, 0, 0, 0.25, 0.25}},
      {"full sibs apart",
       {{0, 0}, {0, 0}, {1, 2}, {1, 2}, {3, 4}, {1, 0}, {3, 4}},
       {-1, 0, 0, 0, 0, 0.25, 0, 0.25}},
      {"parents in swapped columns",
       {{0, 0}, {0, 0}, {1, 2}, {1, 2}, {3, 4}, {4, 3}},
       {-1, 0, 0, 0, 0, 0.25, 0.25}},
      // 5 is inbred; 6 and 7 have one unknown parent and get 0 whatever the known one is.
      {"one unknown parent",
       {{0, 0}, {0, 0}, {1, 2}, {1, 2}, {3, 4}, {5, 0}, {0, 5}, {6, 7}},
       {-1, 0, 0, 0, 0, 0.25, 0, 0, 0.15625}},
      {"no individual", {}, {-1}},
  };
  for (const Case& c : cases) EXPECT_EQ(inbreeding(c.rows, 3.0), c.want) << c.what;
}

TEST(Inbreeding, FullSibMatingWithAncestorsFarApartInCode) {
  // A line of full-sib matings, 5000 unrelated founders between generations, so that the
  // pending ancestors of a walk lie thousands of codes apart; the sibs stand with their
  // parents in swapped columns, so that each is walked. F follows (1 + 2 F' + F'') / 4.
  kt::Rows rows = {{0, 0}, {0, 0}};
  std::int32_t male = 1, female = 2;
  std::vector<std::pair<std::int32_t, double>> want;  // (code, F)
  double f1 = 0, f2 = 0;                              // F of the last two generations
  for (int g = 1; g <= 20; ++g) {
    rows.insert(rows.end(), 5000, {0, 0});
    rows.push_back({male, female});
    rows.push_back({female, male});
    const double f = g == 1 ? 0.0 : (1 + 2 * f1 + f2) / 4;
    male = std::int32_t(rows.size()) - 1;
    female = male + 1;
    want.push_back({male, f});
    want.push_back({female, f});
    f2 = f1;
    f1 = f;
  }
  const std::vector<double> F = inbreeding(rows);
  for (const auto& [code, f] : want) EXPECT_NEAR(F[code], f, 1e-12) << "code " << code;
  EXPECT_GT(f1, 0.9);
}

}  // namespace

namespace {

// The walk as written in the design, with its linked list of pending ancestors in decreasing
// code order: the transcription the coefficients must match to the last bit.
std::vector<double> literal_walk(const PEDTABLE_T& PED) {
  const std::int32_t N = PED.rows;
  std::vector<std::int32_t> POINT(std::size_t(N) + 1, 0);
  std::vector<double> L(std::size_t(N) + 1, 0.0), D(std::size_t(N) + 1, 0.0);
  std::vector<double> F(std::size_t(N) + 1, 0.0);
  F[0] = -1.0;
  for (std::int32_t i = 1; i <= N; ++i) {
    const std::int32_t s = PED(i, 1), d = PED(i, 2);
    D[i] = 0.5 - 0.25 * (F[s] + F[d]);
    if (s == 0 || d == 0) {
      F[i] = 0.0;
      continue;
    }
    if (PED(i - 1, 1) == s && PED(i - 1, 2) == d) {
      F[i] = F[i - 1];
      continue;
    }
    double sum = -1.0;
    L[i] = 1.0;
    std::int32_t j = i;
    while (j != 0) {
      const double r = 0.5 * L[j];
      const std::int32_t p = std::max(PED(j, 1), PED(j, 2)), q = std::min(PED(j, 1), PED(j, 2));
      if (p > 0) {
        std::int32_t k = j;
        while (POINT[k] > p) k = POINT[k];
        L[p] = L[p] + r;
        if (POINT[k] != p) {
          POINT[p] = POINT[k];
          POINT[k] = p;
        }
        if (q > 0) {
          while (POINT[k] > q) k = POINT[k];
          L[q] = L[q] + r;
          if (POINT[k] != q) {
            POINT[q] = POINT[k];
            POINT[k] = q;
          }
        }
      }
      sum = sum + (L[j] * L[j]) * D[j];
      L[j] = 0.0;
      const std::int32_t next = POINT[j];
      POINT[j] = 0;
      j = next;
    }
    F[i] = sum;
  }
  return F;
}

// How a random pedigree is drawn: `founders` first; then each individual's parents come from
// the `window` codes before it (all earlier codes when 0), so that a small window makes a
// line of many generations; with the given chances a parent is unknown, the sire is the dam,
// the columns are swapped, or the row repeats the parents of the row before (full sibs).
struct Shape {
  const char* what;
  std::int32_t n, founders, window;
  double unknown, selfing, swapped, sibs;
  std::uint32_t seed;
};

PEDTABLE_T draw(const Shape& c) {
  std::mt19937 rng(c.seed);
  std::uniform_real_distribution<double> u(0, 1);
  kt::Rows rows;
  for (std::int32_t i = 1; i <= c.n; ++i) {
    if (i <= c.founders) {
      rows.push_back({0, 0});
      continue;
    }
    if (u(rng) < c.sibs && rows.back().first != 0) {
      rows.push_back(rows.back());
      continue;
    }
    const std::int32_t from = c.window > 0 ? std::max(1, i - c.window) : 1;
    std::uniform_int_distribution<std::int32_t> parent(from, i - 1);
    std::int32_t s = parent(rng), d = u(rng) < c.selfing ? s : parent(rng);
    if (u(rng) < c.unknown) (u(rng) < 0.5 ? s : d) = 0;
    if (u(rng) < c.swapped) std::swap(s, d);
    rows.push_back({s, d});
  }
  return kt::pedigree(rows);
}

std::vector<double> walked(const PEDTABLE_T& P, unsigned threads) {
  RUNSTATE_T RS;
  RS.F.assign(std::size_t(P.rows) + 1, 7.0);
  MEUWISSENLUO_IN_MEM(RS, P.rows, P, threads);
  return RS.F;
}

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> table = {
      // Wide levels of hundreds of walks, which the threads share out.
      {"levels of thousands", 12000, 4000, 4000, 0.02, 0.01, 0.5, 0.2, 10},
      {"wide, parents anywhere", 3000, 1000, 0, 0.02, 0.01, 0.5, 0.1, 1},
      {"wide, recent parents", 6000, 1500, 1500, 0.02, 0.0, 0.5, 0.2, 2},
      {"long full-sib runs", 6000, 1000, 1000, 0.0, 0.0, 0.0, 0.7, 3},
      {"selfing and one unknown parent", 5000, 800, 800, 0.2, 0.3, 0.5, 0.05, 4},
      // Lines of a few hundred generations: narrow levels, walked as on one thread.
      {"line of descent", 600, 2, 2, 0.0, 0.0, 0.5, 0.0, 5},
      {"lines of a few hundred generations", 3000, 4, 12, 0.05, 0.05, 0.5, 0.1, 6},
      {"one founder selfed", 300, 1, 1, 0.0, 1.0, 0.0, 0.0, 7},
      {"one individual", 1, 1, 0, 0, 0, 0, 0, 8},
      {"no individual", 0, 0, 0, 0, 0, 0, 0, 9},
  };
  return table;
}

TEST(Inbreeding, SameBitsAsTheLiteralWalkWithItsOrderedList) {
  for (const Shape& c : shapes()) {
    const PEDTABLE_T P = draw(c);
    const std::vector<double> want = literal_walk(P);
    EXPECT_TRUE(walked(P, 1) == want) << c.what << ", one thread";
    EXPECT_TRUE(walked(P, 0) == want) << c.what << ", every core";
  }
}

// A wide pedigree with full-sib runs of every length, then a line of narrow levels, fewer
// individuals than threads, each a run of full sibs coded right after the level before.
PEDTABLE_T wide_then_narrow() {
  Shape wide{"", 5000, 800, 1000, 0.01, 0.01, 0.5, 0.3, 11};
  kt::Rows rows;
  const PEDTABLE_T w = draw(wide);
  for (std::int32_t i = 1; i <= w.rows; ++i) rows.push_back({w(i, 1), w(i, 2)});
  for (std::int32_t g = 0; g < 40; ++g) {
    // A level of g % 5 + 1 full sibs, coded right after the level before; every second
    // generation one more individual, with another dam, shares the level.
    const std::int32_t last = std::int32_t(rows.size());
    rows.insert(rows.end(), std::size_t(g % 5 + 1), {last, last - 1});
    if (g % 2) rows.push_back({last, last - 2});
  }
  return kt::pedigree(rows);
}

// Founders spread one per 64 codes under a complete binary pedigree of ten generations, X a
// child of its last two, gen[0] and gen[1], and kOverflowing offspring of gen[0] and X (F = 0.25),
// in both column orders and in runs of full sibs, whose walks hold every founder pending at once:
// more than a thread's share of room for its pending ancestors, so those walks are done again
// alone. They are the last kOverflowing codes.
constexpr std::int32_t kOverflowing = 600;
PEDTABLE_T walks_that_overflow() {
  kt::Rows rows;
  std::vector<std::int32_t> gen;
  for (std::int32_t k = 0; k < 1024; ++k) {
    rows.insert(rows.end(), 63, {0, 0});
    rows.push_back({0, 0});
    gen.push_back(std::int32_t(rows.size()));
  }
  while (gen.size() > 2) {
    std::vector<std::int32_t> next;
    for (std::size_t k = 0; k < gen.size(); k += 2) {
      rows.push_back({gen[k], gen[k + 1]});
      next.push_back(std::int32_t(rows.size()));
    }
    gen = next;
  }
  rows.push_back({gen[0], gen[1]});
  const std::int32_t x = std::int32_t(rows.size());
  for (std::int32_t k = 0; k < kOverflowing; ++k)
    rows.push_back(k % 3 == 2 ? rows.back() : k % 3 ? std::pair{x, gen[0]} : std::pair{gen[0], x});
  return kt::pedigree(rows);
}

TEST(Inbreeding, WalksThatOverflowAThreadsRoomAreDoneAgainAlone) {
  const PEDTABLE_T P = walks_that_overflow();
  const std::vector<double> one = walked(P, 1);
  for (std::int32_t i = P.rows - kOverflowing + 1; i <= P.rows; ++i)
    ASSERT_EQ(one[std::size_t(i)], 0.25) << "code " << i;
  for (const unsigned threads : {2u, 3u, 8u})
    EXPECT_TRUE(walked(P, threads) == one) << threads << " threads";
}

// A walk with allocations failing from the fail_from-th on (0: none fails): what it left in F,
// whether memory ran out, its allocations and those made on another thread.
struct Attempt {
  std::vector<double> F;
  bool out_of_memory = false;
  long made = 0, elsewhere = 0;
};
Attempt attempt(const PEDTABLE_T& P, unsigned threads, long fail_from) {
  Attempt a;
  RUNSTATE_T RS;
  {
    const support::FailingAllocations failing(fail_from);
    try {
      MEUWISSENLUO_IN_MEM(RS, P.rows, P, threads);
    } catch (const std::bad_alloc&) {
      a.out_of_memory = true;
    }
    a.made = failing.made();
    a.elsewhere = failing.elsewhere();
  }
  a.F = std::move(RS.F);
  return a;
}

TEST(Inbreeding, MemoryThatRunsOutForMoreThreadsLeavesTheWalkToFewer) {
  // Wide levels on three threads and on every core (threads = 0, as the driver asks, which
  // counts the CPUs first), walks done again alone: whichever allocation fails first (and every
  // one after it), the walk gives the one-thread bits, or runs out of memory where the one-thread
  // walk itself does, at its own allocations, which come first. No allocation is made on another
  // thread.
  const PEDTABLE_T P = walks_that_overflow();
  const Attempt alone = attempt(P, 1, 0);
  ASSERT_FALSE(alone.out_of_memory);
  for (const unsigned threads : {3u, 0u}) {
    const Attempt all = attempt(P, threads, 0);
    ASSERT_FALSE(all.out_of_memory) << threads << " threads";
    ASSERT_TRUE(all.F == alone.F) << threads << " threads";
    EXPECT_EQ(all.elsewhere, 0) << threads << " threads";
    ASSERT_GT(all.made, alone.made) << threads << " threads";
    for (long k = 1; k <= all.made; ++k) {
      const Attempt a = attempt(P, threads, k);
      const std::string what = std::to_string(threads) +
                               " threads, allocations failing from number " + std::to_string(k);
      EXPECT_EQ(a.elsewhere, 0) << what;
      if (k <= alone.made)
        EXPECT_TRUE(a.out_of_memory) << what;
      else
        EXPECT_TRUE(!a.out_of_memory && a.F == alone.F) << what;
    }
  }
}

// Threads refused from the fail_from-th start on, as past a process limit: the walk goes on
// with the helpers it got, or alone, and gives the one-thread bits.
TEST(Inbreeding, ThreadsThatCannotBeStartedLeaveTheWalkToFewer) {
  const PEDTABLE_T P = walks_that_overflow();
  const std::vector<double> one = walked(P, 1);
  long asked = 0;
  {
    const support::FailingThreadStarts counted(0);
    ASSERT_TRUE(walked(P, 8) == one);
    asked = counted.asked();
  }
  ASSERT_EQ(asked, 7) << "seven helpers beside the calling thread";
  for (const long fail_from : {1L, 2L, 4L, 7L}) {
    const support::FailingThreadStarts refusing(fail_from);
    std::vector<double> F;
    EXPECT_NO_THROW(F = walked(P, 8)) << "thread starts refused from number " << fail_from;
    EXPECT_TRUE(F == one) << "thread starts refused from number " << fail_from;
    EXPECT_GT(refusing.refused(), 0) << "thread starts refused from number " << fail_from;
  }
}

TEST(Inbreeding, EveryThreadCountGivesTheOneThreadBits) {
  std::vector<std::pair<const char*, PEDTABLE_T>> cases;
  for (const Shape& c : shapes()) cases.emplace_back(c.what, draw(c));
  cases.emplace_back("wide then narrow levels", wide_then_narrow());
  cases.emplace_back("the shared random pedigree", kt::random_pedigree(5000, 12));
  for (const auto& [what, P] : cases) {
    const std::vector<double> one = walked(P, 1);
    for (const unsigned threads : {2u, 3u, 8u})
      EXPECT_TRUE(walked(P, threads) == one) << what << ", " << threads << " threads";
  }
}

}  // namespace
