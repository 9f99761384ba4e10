// Generation statistics and the D diagonal: values, NGENPED and the log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "pedigree/generations.hpp"
#include "records/streams.hpp"
#include "support/files.hpp"

namespace {

using Rows = std::vector<std::pair<std::int32_t, std::int32_t>>;

// What the numbering passes leave, computed by running them literally: every pass visits all
// individuals in code order and reads the values as they stand, element 0 of GEN holding 999.
struct Literal {
  std::vector<std::int32_t> GEN, NCG;
  std::vector<double> ECG;
  std::int32_t NGENPED = 0;
};

Literal literal_passes(const Rows& rows) {
  const std::int32_t n = std::int32_t(rows.size());
  Literal r;
  r.GEN.assign(n + 1, 999);
  r.NCG.assign(n + 1, 999);
  r.ECG.assign(n + 1, 0.0);
  r.ECG[0] = -1.0;
  auto& [GEN, NCG, ECG, g] = r;
  for (std::int32_t i = 1; i <= n; ++i) {
    if (rows[i - 1] == std::pair<std::int32_t, std::int32_t>{0, 0}) {
      GEN[i] = 1;
      NCG[i] = 0;
      ECG[i] = 0.0;
    }
  }
  for (;;) {
    ++g;
    std::int32_t count = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
      const auto [s, d] = rows[i - 1];
      if (GEN[s] != g && GEN[d] != g) continue;
      GEN[i] = g + 1;
      ++count;
      if (s != 0 && d != 0) {
        NCG[i] = std::min(NCG[s], NCG[d]) + 1;
        if (std::max(GEN[s], GEN[d]) == g) ECG[i] = (ECG[s] + 1.0) * 0.5 + (ECG[d] + 1.0) * 0.5;
      } else {
        NCG[i] = 0;
        ECG[i] = (ECG[s] + 1.0) * 0.5 + (ECG[d] + 1.0) * 0.5;
      }
    }
    if (count == 0) return r;
  }
}

// A random pedigree of `n` individuals, parents before offspring: unknown parents, the same
// individual as sire and dam, full sibs, and parents mostly from the last few codes. With `line`
// set, a line of descent runs through it: about one individual in `line` is a side branch, every
// other one is the sire of the next line member, its dam unknown or a side branch.
Rows random_pedigree(std::mt19937& rng, std::int32_t n, std::int32_t line) {
  Rows rows;
  std::int32_t last_of_line = 0;
  auto below = [&](std::int32_t i, std::int32_t span) {  // a code from [max(1, i - span), i - 1]
    return std::uniform_int_distribution<std::int32_t>(std::max(1, i - span), i - 1)(rng);
  };
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::uint32_t kind = rng() % 100;
    std::int32_t s = 0, d = 0;
    if (line > 0 && rng() % std::uint32_t(line) != 0) {
      s = last_of_line;
      d = i > 1 && kind < 30 ? below(i, 50) : 0;
      last_of_line = i;
    } else if (i > 1 && kind < 10) {
      std::tie(s, d) = rows[std::size_t(below(i, 10)) - 1];  // a full sib (or founder)
    } else if (i > 1) {
      s = kind < 25 ? 0 : below(i, kind < 70 ? 4 : i);
      d = kind < 35 ? s : rng() % 5 == 0 ? 0 : below(i, kind < 80 ? 4 : i);
      if (rng() % 2) std::swap(s, d);
    }
    rows.emplace_back(s, d);
  }
  return rows;
}

class Generations : public testing::Test {
 protected:
  void SetUp() override {
    log_name_ = support::temp_path("generations_log.txt");
    RS.LOGUNIT = rec::UNIT_LOG;
    rec::output_unit(RS.LOGUNIT).open_replace(log_name_);
  }
  void TearDown() override {
    rec::output_unit(RS.LOGUNIT).close();
    std::remove(log_name_.c_str());
  }

  // Runs both computations on `rows` with the coefficients `f` (from code 0) as the run leaves
  // them, the driver's arrays given other sizes and contents first.
  void run(const Rows& rows, std::vector<double> f) {
    const std::int32_t n = std::int32_t(rows.size());
    RS.NANIMTRUNC = n;
    RS.IPEDTRUNC.create(n + 1);
    for (std::int32_t i = 1; i <= n; ++i) {
      RS.IPEDTRUNC(i, 1) = rows[i - 1].first;
      RS.IPEDTRUNC(i, 2) = rows[i - 1].second;
    }
    RS.F = std::move(f);
    RS.GEN.assign(n + 1, 5);
    RS.NCG.assign(n + 1, 5);
    RS.ECG.assign(n + 1, 5.0);
    RS.DI.assign(n + 1, 5.0);
    COMPUTE_GENERATION_STATISTICS(RS);
    COMPUTE_D_DIAGONAL(RS);
  }

  std::string log() {
    rec::output_unit(RS.LOGUNIT).close();
    return support::read_file(log_name_);
  }

  // The log lines for generation counts `counts` (generation 1 first).
  static std::string log_lines(const std::vector<int>& counts) {
    std::string s =
        " Number of generations in the pedigree is " + std::to_string(counts.size()) + "\r\n \r\n";
    for (std::size_t g = 1; g <= counts.size(); ++g) {
      s += " Number of individuals in generation " + std::to_string(g) + " is " +
           std::to_string(counts[g - 1]) + "\r\n";
    }
    return s + " \r\n";
  }

  RUNSTATE_T RS;
  std::string log_name_;
};

TEST_F(Generations, WorkedExample) {
  run({{0, 0}, {0, 0}, {1, 2}, {1, 2}, {3, 4}, {1, 5}, {5, 0}}, {-1, 0, 0, 0, 0, 0.25, 0.25, 0});
  EXPECT_EQ(RS.NGENPED, 4);
  EXPECT_EQ(RS.GEN, (std::vector<std::int32_t>{999, 1, 1, 2, 2, 3, 4, 4}));
  EXPECT_EQ(std::vector<std::int32_t>(RS.NCG.begin() + 1, RS.NCG.end()),
            (std::vector<std::int32_t>{0, 0, 1, 1, 2, 1, 0}));
  EXPECT_EQ(RS.ECG, (std::vector<double>{-1, 0, 0, 1, 1, 2, 2, 1.5}));
  EXPECT_EQ(std::vector<double>(RS.DI.begin() + 1, RS.DI.end()),
            (std::vector<double>{1, 1, 0.5, 0.5, 0.5, 0.4375, 0.6875}));
  EXPECT_EQ(RS.F[0], 0.0);
  EXPECT_EQ(log(),
            " Number of generations in the pedigree is 4\r\n"
            " \r\n"
            " Number of individuals in generation 1 is 2\r\n"
            " Number of individuals in generation 2 is 2\r\n"
            " Number of individuals in generation 3 is 1\r\n"
            " Number of individuals in generation 4 is 2\r\n"
            " \r\n");
}

TEST_F(Generations, NoIndividuals) {
  run({}, {-1});
  EXPECT_EQ(RS.NGENPED, 1);
  EXPECT_EQ(RS.GEN, std::vector<std::int32_t>{999});
  EXPECT_EQ(RS.ECG, std::vector<double>{-1});
  EXPECT_EQ(RS.DI.size(), 1u);
  EXPECT_EQ(log(), log_lines({0}));
}

TEST_F(Generations, FoundersOnly) {
  run({{0, 0}, {0, 0}, {0, 0}}, {3, 0.5, 0, 0});
  EXPECT_EQ(RS.NGENPED, 1);
  EXPECT_EQ(RS.GEN, (std::vector<std::int32_t>{999, 1, 1, 1}));
  EXPECT_EQ(RS.ECG, (std::vector<double>{-1, 0, 0, 0}));
  EXPECT_EQ(std::vector<double>(RS.DI.begin() + 1, RS.DI.end()), (std::vector<double>{1, 1, 1}));
  EXPECT_EQ(log(), log_lines({3}));
}

// One known parent, the same parent twice, parents of generations 1 and 3, and F(0) left at a
// value other than 0: an unknown parent reads 0.
TEST_F(Generations, ParentCases) {
  run({{0, 0}, {1, 0}, {2, 2}, {0, 3}, {1, 3}}, {7, 0.125, 0.5, 0.25, 0, 0});
  EXPECT_EQ(RS.NGENPED, 4);
  EXPECT_EQ(RS.GEN, (std::vector<std::int32_t>{999, 1, 2, 3, 4, 4}));
  EXPECT_EQ(std::vector<std::int32_t>(RS.NCG.begin() + 1, RS.NCG.end()),
            (std::vector<std::int32_t>{0, 0, 1, 0, 1}));
  EXPECT_EQ(RS.ECG, (std::vector<double>{-1, 0, 0.5, 1.5, 1.25, 1.75}));
  EXPECT_EQ(std::vector<double>(RS.DI.begin() + 1, RS.DI.end()),
            (std::vector<double>{1, 0.75 - 0.125 / 4, 0.5 - 0.5 / 2, 0.75 - 0.25 / 4,
                                 0.5 - (0.125 + 0.25) / 4}));
  EXPECT_EQ(log(), log_lines({1, 1, 1, 2}));
}

// Lines of descent, each the sire of the next with the dam unknown. At 999 levels the pass
// numbered 999 meets element 0 of GEN (999) and assigns every individual once more.
TEST_F(Generations, LongLinesOfDescent) {
  for (const std::int32_t levels : {998, 999}) {
    SCOPED_TRACE(levels);
    rec::output_unit(RS.LOGUNIT).open_replace(log_name_);
    Rows rows;
    for (std::int32_t i = 1; i <= levels; ++i) rows.emplace_back(i - 1, 0);
    run(rows, std::vector<double>(levels + 1, 0.0));
    std::vector<int> counts;
    if (levels == 998) {
      EXPECT_EQ(RS.NGENPED, 998);
      for (std::int32_t i = 1; i <= levels; ++i) ASSERT_EQ(RS.GEN[i], i);
      counts.assign(998, 1);
    } else {
      // Pass 999 gives everyone 1000; then pass 1000 + k moves code k + 2 to 1001 + k.
      EXPECT_EQ(RS.NGENPED, 1998);
      EXPECT_EQ(RS.GEN[1], 1000);
      for (std::int32_t i = 2; i <= levels; ++i) ASSERT_EQ(RS.GEN[i], 999 + i);
      counts.assign(999, 0);
      counts.resize(1998, 1);
    }
    EXPECT_EQ(log(), log_lines(counts));
  }
}

// The values, NGENPED and the log against the literal passes, on small random pedigrees and on
// lines of descent around and far beyond 999 and 1998 levels, with side branches.
TEST_F(Generations, SameAsLiteralPasses) {
  std::mt19937 rng(2106);
  std::vector<std::pair<std::int32_t, std::int32_t>> shapes;  // (individuals, line)
  for (int k = 0; k < 400; ++k) shapes.emplace_back(rng() % 40, 0);
  for (const std::int32_t levels : {997, 998, 999, 1000, 1001, 1997, 1998, 1999, 2500}) {
    shapes.emplace_back(levels, 1 << 30);  // a line of descent alone
  }
  for (int k = 0; k < 12; ++k) {
    shapes.emplace_back(std::int32_t(1000 + rng() % 2000), std::int32_t(5 + rng() % 40));
  }
  for (const auto& [n, line] : shapes) {
    SCOPED_TRACE(testing::Message() << n << " individuals, line " << line);
    const Rows rows = random_pedigree(rng, n, line);
    const Literal want = literal_passes(rows);
    rec::output_unit(RS.LOGUNIT).open_replace(log_name_);
    run(rows, std::vector<double>(std::size_t(n) + 1, 0.0));
    ASSERT_EQ(RS.NGENPED, want.NGENPED);
    ASSERT_EQ(RS.GEN, want.GEN);
    ASSERT_EQ(std::vector<std::int32_t>(RS.NCG.begin() + 1, RS.NCG.end()),
              std::vector<std::int32_t>(want.NCG.begin() + 1, want.NCG.end()));
    ASSERT_EQ(RS.ECG.size(), want.ECG.size());
    for (std::size_t i = 0; i < want.ECG.size(); ++i) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(RS.ECG[i]), std::bit_cast<std::uint64_t>(want.ECG[i]))
          << "ECG(" << i << ") " << RS.ECG[i] << " against " << want.ECG[i];
    }
    std::vector<int> counts(std::size_t(want.NGENPED), 0);
    for (std::int32_t i = 1; i <= n; ++i) {
      if (want.GEN[i] <= want.NGENPED) ++counts[std::size_t(want.GEN[i]) - 1];
    }
    ASSERT_EQ(log(), log_lines(counts));
  }
}

}  // namespace
