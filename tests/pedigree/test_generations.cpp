// Generation statistics and the D diagonal: values, NGENPED and the log lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pedigree/generations.hpp"
#include "records/streams.hpp"

namespace {

using Rows = std::vector<std::pair<std::int32_t, std::int32_t>>;

class Generations : public testing::Test {
 protected:
  void SetUp() override {
    log_name_ = testing::TempDir() + "generations_log.txt";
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
    std::ifstream in(log_name_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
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

}  // namespace
