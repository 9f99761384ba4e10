// Inbreeding and mean kinship on random pedigrees against the tabular relationship matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "kinship/inbreeding.hpp"
#include "kinship/meankinship.hpp"
#include "kinship_fixture.hpp"
#include "log_capture.hpp"

namespace {

// One run state carries each seeded pedigree through the stages in order. The inbreeding
// coefficients are computed and checked first, because the D diagonal is built from them, and the
// mean kinship calls follow. Expected values are summed straight from the matrix A, so rounding
// differs and comparisons allow 1e-12.
TEST(KinshipAgainstTabularMatrix, RandomPedigrees) {
  kt::LogCapture log;
  const std::vector<std::int32_t> sizes = {12, 60, 150, 300, 400};
  for (std::size_t t = 0; t < sizes.size(); ++t) {
    SCOPED_TRACE(testing::Message() << "pedigree " << t << " of " << sizes[t]);
    const std::int32_t N = sizes[t];
    const PEDTABLE_T P = kt::random_pedigree(N, 1000 + std::uint32_t(t));
    const auto A = kt::tabular_a(P);
    RUNSTATE_T RS;
    RS.LOGUNIT = rec::UNIT_LOG;
    RS.F.assign(std::size_t(N) + 1, 0.0);
    MEUWISSENLUO_IN_MEM(RS, N, P);
    EXPECT_EQ(RS.F[0], -1.0);
    double most = 0;
    for (std::int32_t i = 1; i <= N; ++i) {
      // A diagonal element of A is 1 plus the inbreeding coefficient.
      EXPECT_NEAR(RS.F[i], A[i][i] - 1, 1e-12) << "individual " << i;
      most = std::max(most, RS.F[i]);
    }
    if (N >= 150) {
      EXPECT_GT(most, 0.3);  // the pedigrees are inbred enough to matter
    }
    kt::d_diagonal(RS, P);

    // Lists with repeated entries.
    std::mt19937 rng(7 + std::uint32_t(t));
    std::uniform_int_distribution<std::int32_t> code(1, N);
    std::vector<std::int32_t> group = {0}, comp = {0};
    // Element 0 is a placeholder, as the lists count from 1. With N = 12 this draws 5 codes and
    // the repeat below makes NG = 6, so NG - 1 is never zero.
    for (std::int32_t i = 0; i < 2 + N / 4; ++i) group.push_back(code(rng));
    group.push_back(group[1]);
    for (std::int32_t i = 0; i < N / 3; ++i) comp.push_back(code(rng));
    // Guarantees an entry that is itself in the group, so its own diagonal element enters the sum.
    comp.push_back(group[2]);
    const std::int32_t NG = std::int32_t(group.size()) - 1, NC = std::int32_t(comp.size()) - 1;
    // The set drops repeats from the sums, while the divisor NG still counts them.
    const std::set<std::int32_t> members(group.begin() + 1, group.end());
    auto related = [&](std::int32_t j) {
      double s = 0;
      for (std::int32_t m : members) s += A[j][m];
      return s;
    };

    COMP_AV_PED_REL(RS, P, N, group, NG, comp, NC);
    for (std::int32_t i = 1; i <= NC; ++i)
      EXPECT_NEAR(RS.AVREL(i, 1), 0.5 * related(comp[i]) / NG, 1e-12) << "entry " << i;

    RS.INS.NQUANT = 5;
    RS.QUANTILES.assign(6, 0.0);
    COMP_POP_AV_PED_REL(RS, P, N, group, NG);
    std::vector<bool> seen(std::size_t(NG) + 1, false);
    double mean = 0;
    for (std::int32_t i = 1; i <= NG; ++i) {
      // Column 2 holds a position in group, not a code; seen proves that the sorted rows use each
      // position once.
      const std::int32_t r = std::int32_t(RS.POPAVREL(i, 2));
      ASSERT_TRUE(r >= 1 && r <= NG && !seen[r]);
      seen[r] = true;
      const std::int32_t m = group[r];
      // Here the member's relationship with itself is left out, hence the divisor NG - 1.
      EXPECT_NEAR(RS.POPAVREL(i, 1), std::fabs(0.5 * (related(m) - A[m][m]) / (NG - 1)), 1e-12);
      if (i > 1) {
        EXPECT_LE(RS.POPAVREL(i - 1, 1), RS.POPAVREL(i, 1));
      }
      mean += RS.POPAVREL(i, 1) / NG;
    }
    EXPECT_NEAR(RS.POPMK, mean, 1e-12);
  }
}

}  // namespace
