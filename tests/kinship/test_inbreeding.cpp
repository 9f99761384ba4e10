// Inbreeding coefficients: the worked example and the cases the walk and the shortcut meet.
#include <gtest/gtest.h>

#include <vector>

#include "kinship/inbreeding.hpp"
#include "kinship_fixture.hpp"

namespace {

std::vector<double> inbreeding(const kt::Rows& rows, double initial = 0.0) {
  RUNSTATE_T RS;
  const PEDTABLE_T p = kt::pedigree(rows);
  RS.F.assign(rows.size() + 1, initial);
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
