// The row sort: equal keys in the order of the sifts, rows moved whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kinship/heapsort.hpp"

namespace {

// Column 2 tags each row with its starting position and column 3 holds ten times that, so the tags
// reveal how ties were ordered.
TEST(HeapSort, TieOrdersAndWholeRows) {
  struct Case {
    std::vector<double> keys, want_keys, want_tags;
  };
  // Ties follow no simple rule: in the first case the 0.1 rows stay 2, 4 but the 0.3 rows become
  // 5, 1, so a stable sort would fail.
  const std::vector<Case> cases = {
      {{0.3, 0.1, 0.2, 0.1, 0.3}, {0.1, 0.1, 0.2, 0.3, 0.3}, {2, 4, 3, 5, 1}},
      {{0.1, 0.1}, {0.1, 0.1}, {2, 1}},
      {{0.1, 0.1, 0.1}, {0.1, 0.1, 0.1}, {2, 3, 1}},
      {{0.7}, {0.7}, {1}},
      {{}, {}, {}},
  };
  for (const Case& c : cases) {
    const std::int32_t n = std::int32_t(c.keys.size());
    REALTABLE_T T;
    T.create(n, 3);
    for (std::int32_t i = 1; i <= n; ++i) {
      T(i, 1) = c.keys[i - 1];
      T(i, 2) = i;
      T(i, 3) = 10 * i;
    }
    // With n = 0 both loops are skipped, so that case only checks that the call returns.
    HEAPSORT2(n, 1, T, 3);
    for (std::int32_t i = 1; i <= n; ++i) {
      EXPECT_EQ(T(i, 1), c.want_keys[i - 1]);
      EXPECT_EQ(T(i, 2), c.want_tags[i - 1]) << "row " << i << " of " << n;
      EXPECT_EQ(T(i, 3), 10 * T(i, 2));
    }
  }
}

}  // namespace
