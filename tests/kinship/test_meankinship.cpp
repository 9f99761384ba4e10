// Relationship-matrix product, mean kinship, quantile boundaries and classes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "kinship/meankinship.hpp"
#include "kinship_fixture.hpp"
#include "log_capture.hpp"

namespace {

// A run state holding the worked example with its coefficients and D diagonal.
struct Example {
  RUNSTATE_T RS;
  PEDTABLE_T P = kt::pedigree(kt::worked_example());
  Example() {
    RS.F = {-1, 0, 0, 0, 0, 0.25, 0.25, 0};
    kt::d_diagonal(RS, P);
    RS.F[0] = -1;  // as the inbreeding walk leaves it: the routines below must set it to 0
    RS.LOGUNIT = rec::UNIT_LOG;
  }
};

TEST(RelationshipProduct, WorkedExample) {
  Example ex;
  EXPECT_EQ(ex.RS.DI, (std::vector<double>{0, 1, 1, 0.5, 0.5, 0.5, 0.4375, 0.6875}));
  std::vector<double> Q = {0, 0, 0, 0, 0, 1, 1, 0};
  std::vector<double> W(8, 5.0);
  A_TIMES_V_AVREL(ex.RS, W, ex.P, 7, 7, Q);
  EXPECT_EQ(Q, (std::vector<double>{0, 1.25, 0.75, 0.75, 0.75, 1.5, 1, 0}));
  EXPECT_EQ(W, (std::vector<double>{0, 1.25, 0.75, 1.375, 1.375, 2.125, 2.125, 1.0625}));
}

TEST(RelationshipProduct, UnrelatedFounderAndSameSireAndDam) {
  // 3 = (1, 1) and the founder 2 is related to no member.
  RUNSTATE_T RS;
  const PEDTABLE_T P = kt::pedigree({{0, 0}, {0, 0}, {1, 1}});
  RS.F = {0, 0, 0, 0.5};
  kt::d_diagonal(RS, P);
  std::vector<double> Q = {0, 0, 0, 1}, W(4);
  A_TIMES_V_AVREL(RS, W, P, 3, 3, Q);
  EXPECT_EQ(W, (std::vector<double>{0, 1, 0, 1.5}));  // A(1,3) = 1, A(3,3) = 1.5
}

TEST(IndividualMeanKinship, WorkedExampleAndRepeatedEntries) {
  Example ex;
  COMP_AV_PED_REL(ex.RS, ex.P, 7, {0, 5, 6}, 2, {0, 7, 5, 1, 7}, 4);
  ASSERT_EQ(ex.RS.AVREL.rows, 4);
  EXPECT_EQ(ex.RS.AVREL(1, 1), 0.265625);
  EXPECT_EQ(ex.RS.AVREL(2, 1), 0.53125);
  EXPECT_EQ(ex.RS.AVREL(3, 1), 0.3125);
  EXPECT_EQ(ex.RS.AVREL(4, 1), 0.265625);
  EXPECT_EQ(ex.RS.F[0], 0.0);

  // A member listed twice counts once in the sums and twice in the divisor.
  Example again;
  COMP_AV_PED_REL(again.RS, again.P, 7, {0, 5, 6, 5}, 3, {0, 7}, 1);
  EXPECT_EQ(again.RS.AVREL(1, 1), (0.5 * 1.0625) / 3);  // V(7) = A(7,5) + A(7,6)
}

TEST(QuantileIndex, SinglePrecisionStepsAndClamp) {
  struct Case {
    std::int32_t q, NQUANT, NG, want;
  };
  const std::vector<Case> cases = {
      {21, 36, 54, 31},  // 31.5 comes out below the half
      {1, 3, 4, 1},
      {2, 3, 4, 3},
      {3, 3, 4, 4},
      {1, 2, 4, 2},
      {2, 2, 4, 4},
      {1, 1, 54, 54},
      {1, 1, (1 << 23) + 1, (1 << 23) + 1},  // + 0.5 rounds up to NG + 1: clamped
      {1, 5, 2, 1},                          // 0.4 + 0.5 truncates to 0: clamped
  };
  for (const Case& c : cases)
    EXPECT_EQ(QUANTILE_INDEX(c.q, c.NQUANT, c.NG), c.want) << c.q << "/" << c.NQUANT << "/" << c.NG;

  // Against rounding q * NG / NQUANT half up: the index differs only at exact halves, and is
  // then the lower integer. Over every NG up to 2000 there are 676 such combinations; three of
  // them have NQUANT > 2 NG, which the lists step refuses (there the index is clamped to 1).
  int differ = 0;
  for (std::int32_t nq = 1; nq <= 50; ++nq)
    for (std::int32_t q = 1; q <= nq; ++q)
      for (std::int32_t ng = (nq + 1) / 2; ng <= 2000; ++ng) {
        const std::int64_t twice = 2 * std::int64_t(q) * ng;
        const std::int64_t half_up = (twice + nq) / (2 * nq);
        const std::int32_t k = QUANTILE_INDEX(q, nq, ng);
        if (k == half_up) continue;
        ++differ;
        EXPECT_EQ(twice % (2 * nq), nq) << q << "/" << nq << "/" << ng;
        EXPECT_EQ(k, half_up - 1) << q << "/" << nq << "/" << ng;
      }
  EXPECT_EQ(differ, 673);
}

TEST(GroupMeanKinship, WorkedExampleWithEmptyFirstClass) {
  kt::LogCapture log;
  Example ex;
  ex.RS.INS.NQUANT = 3;
  ex.RS.QUANTILES.assign(4, 0.0);
  COMP_POP_AV_PED_REL(ex.RS, ex.P, 7, {0, 5, 6, 7, 3}, 4);
  const REALTABLE_T& T = ex.RS.POPAVREL;
  const double v6 = (0.5 * (3.1875 - 1.25)) / 3, v7 = (0.5 * (2.4375 - 1.0)) / 3,
               v3 = (0.5 * (2.75 - 1.0)) / 3;
  ASSERT_EQ(T.rows, 4);
  EXPECT_EQ(std::vector<double>({T(1, 1), T(2, 1), T(3, 1), T(4, 1)}),
            std::vector<double>({v7, v3, v6, 0.375}));
  EXPECT_EQ(std::vector<double>({T(1, 2), T(2, 2), T(3, 2), T(4, 2)}),
            std::vector<double>({3, 4, 2, 1}));
  EXPECT_EQ(ex.RS.POPMK, (0.375 + (v6 + (v3 + (v7 + 0.0)))) / 4);
  EXPECT_EQ(ex.RS.QUANTILES, (std::vector<double>{0, v7, v6, 0.375}));
  EXPECT_EQ(ex.RS.F[0], 0.0);
  std::vector<std::int32_t> classes;
  for (double x : {v7, v3, v6, 0.375}) classes.push_back(GETQUANTILE(ex.RS, x));
  EXPECT_EQ(classes, (std::vector<std::int32_t>{2, 2, 3, 3}));
  EXPECT_EQ(log.bytes(),
            " Population mean kinship:  0.30729\r\n"
            "  Mean kinship quantiles \r\n"
            "  Number of quantiles:            3\r\n"
            "  Boundaries:\r\n"
            " from 1 to 2:  0.2396\r\n"
            " from 2 to 3:  0.3229\r\n");
}

TEST(GroupMeanKinship, FewClassesAndRepeatedMember) {
  struct Case {
    std::int32_t NQUANT;
    std::vector<double> quantiles;      // from element 1
    std::vector<std::int32_t> classes;  // of 0.2, 0.3, 0.375, 0.5
    const char* boundary_log;
  };
  // The group 5, 6, 7, 3 as in the worked example.
  const double v3 = (0.5 * (2.75 - 1.0)) / 3;
  const std::vector<Case> cases = {
      {0, {}, {0, 0, 0, 0}, ""},
      {1, {0.375}, {1, 1, 1, 1}, ""},
      {2, {v3, 0.375}, {1, 2, 2, 2}, " from 1 to 2:  0.2917\r\n"},
  };
  for (const Case& c : cases) {
    kt::LogCapture log;
    Example ex;
    ex.RS.INS.NQUANT = c.NQUANT;
    ex.RS.QUANTILES.assign(std::size_t(c.NQUANT) + 1, 0.0);
    COMP_POP_AV_PED_REL(ex.RS, ex.P, 7, {0, 5, 6, 7, 3}, 4);
    EXPECT_EQ(std::vector<double>(ex.RS.QUANTILES.begin() + 1, ex.RS.QUANTILES.end()), c.quantiles);
    std::vector<std::int32_t> classes;
    for (double x : {0.2, 0.3, 0.375, 0.5}) classes.push_back(GETQUANTILE(ex.RS, x));
    EXPECT_EQ(classes, c.classes) << c.NQUANT;
    const std::string bytes = log.bytes();
    const std::string head = "  Boundaries:\r\n";
    EXPECT_EQ(bytes.substr(bytes.find(head) + head.size()), c.boundary_log);
    EXPECT_NE(bytes.find("  Number of quantiles: " + std::string(11, ' ') +
                         std::to_string(c.NQUANT) + "\r\n"),
              std::string::npos);
  }

  // A member listed twice gets two rows of the same value, both in the mean.
  kt::LogCapture log;
  Example ex;
  COMP_POP_AV_PED_REL(ex.RS, ex.P, 7, {0, 5, 6, 5}, 3);
  const REALTABLE_T& T = ex.RS.POPAVREL;
  EXPECT_EQ(T(2, 1), T(3, 1));
  EXPECT_EQ(ex.RS.POPMK, (T(3, 1) + (T(2, 1) + (T(1, 1) + 0.0))) / 3);
  // GETQUANTILE with a negative number of classes gives that number.
  ex.RS.INS.NQUANT = -2;
  EXPECT_EQ(GETQUANTILE(ex.RS, 0.1), -2);
}

// The class of each value by binary search is the one the scan over the boundaries gives: the
// first q < NQUANT whose boundary is strictly greater than the value, else NQUANT. Boundaries
// with runs of equal values, values on, between, below and above them, signed zeros and
// infinities; and boundaries out of order, which a NaN among the mean kinships leaves.
TEST(QuantileClass, BinarySearchGivesTheScansClass) {
  const auto scan = [](const RUNSTATE_T& RS, double x) {
    for (std::int32_t q = 1; q <= RS.INS.NQUANT - 1; ++q)
      if (RS.QUANTILES[q] > x) return q;
    return RS.INS.NQUANT;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::vector<double>> boundaries = {
      {},
      {0.25},
      {0.1, 0.1, 0.1},
      {0.0, 0.0, 0.1, 0.2, 0.2, 0.2, 0.3, 0.3, 0.5},
      {-0.0, 0.0, 0.0625, 0.0625, 0.125, 0.25, 0.25, 0.25, 0.25, 0.375, 0.5, 0.5},
      {0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5, 0.55, 0.6, 0.65, 0.7, 0.75, 0.8},
      {-inf, 0.1, 0.2, inf, inf},
      // Out of order: NaN boundaries and a sort that a NaN left unfinished.
      {nan},
      {nan, nan, 0.2, 0.3},
      {0.1, nan, 0.3, 0.2, nan, 0.5},
      {0.4, 0.1, 0.3, 0.2},
      {0.2, 0.2, nan, 0.1, 0.3, 0.3, nan},
  };
  std::vector<double> values = {-inf, -1.0, -0.0, 0.0, inf, nan, 1e-300, 0.999, 1.0};
  for (int i = 0; i <= 85; ++i) values.push_back(0.00625 * i);  // 0 to 0.53125 by 1/160
  for (const std::vector<double>& b : boundaries) {
    for (const std::int32_t extra : {0, 1}) {  // the last boundary is never consulted
      RUNSTATE_T RS;
      RS.QUANTILES = {0.0};
      RS.QUANTILES.insert(RS.QUANTILES.end(), b.begin(), b.end());
      if (extra) RS.QUANTILES.push_back(b.empty() ? 0.0 : b.back());
      RS.INS.NQUANT = std::int32_t(RS.QUANTILES.size()) - 1 + (extra ? 0 : 1);
      RS.QUANTILES.resize(std::size_t(RS.INS.NQUANT) + 1, -1.0);
      const QuantileClasses classes(RS);
      for (double x : values) {
        const std::int32_t want = scan(RS, x);
        EXPECT_EQ(classes(x), want) << "NQUANT " << RS.INS.NQUANT << " value " << x;
        EXPECT_EQ(GETQUANTILE(RS, x), want);
      }
    }
  }
  // No boundary consulted: every value gets NQUANT itself, zero or negative included.
  for (const std::int32_t nquant : {-3, 0, 1}) {
    RUNSTATE_T RS;
    RS.INS.NQUANT = nquant;
    RS.QUANTILES.assign(2, 0.5);
    for (double x : values) EXPECT_EQ(QuantileClasses(RS)(x), nquant);
  }
}

}  // namespace
