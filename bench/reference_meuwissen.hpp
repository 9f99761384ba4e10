// The inbreeding walk with its sorted linked list of ancestors, step for step: the reference
// that the benchmarks time the production routine against and compare it with, bit for bit.
#pragma once

#include <cstdint>
#include <vector>

#include "pedigree/runstate.hpp"

namespace bench {

// Fills F(0..N) as MEUWISSENLUO_IN_MEM does (F(0) = -1 on return); returns the number of
// ancestors visited by the walks, the individuals themselves not counted.
inline std::int64_t reference_meuwissen(std::vector<double>& F, std::int32_t N,
                                        const PEDTABLE_T& PED) {
  const std::size_t n = N > 0 ? std::size_t(N) : 0;
  std::vector<std::int32_t> POINT(n + 1, 0);
  std::vector<double> L(n + 1, 0.0);
  std::vector<double> D(n + 1);
  std::int64_t visited = 0;
  for (std::size_t k = 0; k <= n; ++k) F[k] = 0.0;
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
    --visited;
    while (j != 0) {
      ++visited;
      const double r = 0.5 * L[j];
      const std::int32_t a = PED(j, 1), b = PED(j, 2);
      const std::int32_t p = a > b ? a : b, q = a > b ? b : a;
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
  return visited;
}

}  // namespace bench
