// walktimes: times the inbreeding walk on the pedigree a run used, on one thread and on every
// core it may use, in one process. It reads "CDH_pedigree.txt" as a whole run writes it (one record
// per individual in code order: ID, sire ID, dam ID, "0" for an unknown parent), so the walk sees
// the very pedigree of the run's inbreeding phase. Prints the times, their ratio, and whether
// the coefficients of the two runs are the same to the last bit (exit status 1 when not).
//
//   walktimes FILE [THREADS...]   (default: 1 and as many threads as the CPUs it may use)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "kinship/inbreeding.hpp"
#include "pedigree/cpus.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: walktimes CDH_pedigree.txt [THREADS...]\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "walktimes: cannot open %s\n", argv[1]);
    return 2;
  }
  std::vector<std::string> rows[3];
  for (std::string a, s, d; in >> a >> s >> d;) {
    rows[0].push_back(std::move(a));
    rows[1].push_back(std::move(s));
    rows[2].push_back(std::move(d));
  }
  const auto N = std::int32_t(rows[0].size());
  std::unordered_map<std::string, std::int32_t> code;
  code.reserve(rows[0].size());
  for (std::int32_t i = 0; i < N; ++i) code.emplace(rows[0][std::size_t(i)], i + 1);
  PEDTABLE_T P;
  P.create(N);
  for (std::int32_t i = 1; i <= N; ++i) {
    for (int k = 1; k <= 2; ++k) {
      const std::string& id = rows[k][std::size_t(i) - 1];
      if (id == "0") continue;
      const auto it = code.find(id);
      if (it == code.end() || it->second >= i) {
        std::fprintf(stderr, "walktimes: record %d: parent %s not listed before\n", i, id.c_str());
        return 2;
      }
      P(i, k) = it->second;
    }
  }
  for (auto& r : rows) std::vector<std::string>().swap(r);

  std::vector<unsigned> counts;
  for (int a = 2; a < argc; ++a) counts.push_back(unsigned(std::strtoul(argv[a], nullptr, 10)));
  if (counts.empty()) counts = {1, usable_cpus()};
  std::printf("walktimes: %d individuals from %s\n", N, argv[1]);
  std::vector<double> first;
  double first_seconds = 0;
  bool same = true;
  for (const unsigned t : counts) {
    RUNSTATE_T RS;
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpu = std::clock();
    MEUWISSENLUO_IN_MEM(RS, N, P, t);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu_seconds = double(std::clock() - cpu) / CLOCKS_PER_SEC;
    if (first.empty()) {
      first = RS.F;
      first_seconds = seconds;
    }
    const bool equal = std::memcmp(first.data(), RS.F.data(), first.size() * sizeof(double)) == 0;
    same = same && equal;
    std::printf(
        "walktimes: inbreeding walk on %u thread%s: %.3f s (%.2f times the first), %.3f s of "
        "processor time%s\n",
        t, t == 1 ? "" : "s", seconds, first_seconds / seconds, cpu_seconds,
        equal ? "" : "; coefficients DIFFER from the first");
  }
  return same ? 0 : 1;
}
