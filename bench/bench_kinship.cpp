// Inbreeding coefficients and the relationship-matrix product on livestock-like pedigrees:
// the production walk against the literal reference (with a bit-for-bit check of every F),
// one product A x Q with a group indicator, and the group's mean kinship with its result file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "kinship/inbreeding.hpp"
#include "kinship/meankinship.hpp"
#include "kinship/resultfiles.hpp"
#include "livestock_pedigree.hpp"
#include "records/streams.hpp"
#include "reference_meuwissen.hpp"

namespace {

// A generated pedigree with the production coefficients and D diagonal, made once per size.
struct Workload {
  PEDTABLE_T P;
  RUNSTATE_T RS;
  double ancestors = 0;  // mean number of ancestors visited per individual
};

// The mean over all N individuals of the number of distinct ancestors that the walks visit:
// the known ancestors of each individual that is walked (both parents known, not a full sib
// of the row before), counted by a depth-first search with a mark per individual.
double ancestors_per_individual(const PEDTABLE_T& P, std::int32_t N) {
  std::vector<std::int32_t> mark(std::size_t(N) + 1, 0), stack;
  std::int64_t total = 0;
  for (std::int32_t i = 1; i <= N; ++i) {
    const std::int32_t s = P(i, 1), d = P(i, 2);
    if (s == 0 || d == 0 || (P(i - 1, 1) == s && P(i - 1, 2) == d)) continue;
    stack.assign({s, d});
    while (!stack.empty()) {
      const std::int32_t a = stack.back();
      stack.pop_back();
      if (a == 0 || mark[a] == i) continue;
      mark[a] = i;
      ++total;
      stack.push_back(P(a, 1));
      stack.push_back(P(a, 2));
    }
  }
  return double(total) / N;
}

Workload& workload(std::int32_t N, std::int32_t G) {
  static std::map<std::int32_t, std::unique_ptr<Workload>> made;
  auto& w = made[N];
  if (!w) {
    w = std::make_unique<Workload>();
    w->P = bench::livestock_pedigree(N, G);
    w->ancestors = ancestors_per_individual(w->P, N);
    w->RS.F.assign(std::size_t(N) + 1, 0.0);
    MEUWISSENLUO_IN_MEM(w->RS, N, w->P, 1);
    w->RS.DI.assign(std::size_t(N) + 1, 0.0);
    for (std::int32_t i = 1; i <= N; ++i) {
      const std::int32_t s = w->P(i, 1), d = w->P(i, 2);
      const int u = (s == 0) + (d == 0);
      w->RS.DI[i] = double(u + 2) / 4 - ((s ? w->RS.F[s] : 0.0) + (d ? w->RS.F[d] : 0.0)) * 0.25;
    }
  }
  return *w;
}

// The walk on `threads` threads (0: every core, as the program runs it).
void inbreeding_on(benchmark::State& state, unsigned threads) {
  const auto N = std::int32_t(state.range(0)), G = std::int32_t(state.range(1));
  Workload& w = workload(N, G);
  RUNSTATE_T RS;
  RS.F.assign(std::size_t(N) + 1, 0.0);
  for (auto _ : state) {
    MEUWISSENLUO_IN_MEM(RS, N, w.P, threads);
    benchmark::ClobberMemory();
  }
  if (RS.F != w.RS.F) state.SkipWithError("coefficients differ from the one-thread walk");
  double mean = 0;
  for (std::int32_t i = 1; i <= N; ++i) mean += RS.F[i];
  state.counters["mean_F"] = mean / N;
  state.counters["ancestors_per_individual"] = w.ancestors;
}

void BM_Inbreeding(benchmark::State& state) {
  inbreeding_on(state, 1);
}
void BM_InbreedingEveryCore(benchmark::State& state) {
  inbreeding_on(state, 0);
}

void BM_InbreedingReference(benchmark::State& state) {
  const auto N = std::int32_t(state.range(0)), G = std::int32_t(state.range(1));
  Workload& w = workload(N, G);
  std::vector<double> F(std::size_t(N) + 1, 0.0);
  std::int64_t visited = 0;
  for (auto _ : state) {
    visited = bench::reference_meuwissen(F, N, w.P);
    benchmark::ClobberMemory();
  }
  // Every coefficient the same to the last bit as the production routine's.
  if (std::memcmp(F.data(), w.RS.F.data(), F.size() * sizeof(double)) != 0)
    state.SkipWithError("coefficients differ from MEUWISSENLUO_IN_MEM");
  state.counters["ancestors_per_individual"] = double(visited) / N;
}

// Pedigrees that are one line, walked as the program does (every core): range(0) individuals,
// each the sire of the next with the dam unknown (no walk at all, one individual per level),
// or, with range(1) set, each the offspring of the two before it (each walk visits every
// earlier individual).
void BM_InbreedingLine(benchmark::State& state) {
  const auto N = std::int32_t(state.range(0));
  PEDTABLE_T P;
  P.create(N);
  for (std::int32_t i = 2; i <= N; ++i) {
    P(i, 1) = i - 1;
    if (state.range(1)) P(i, 2) = i - 2;
  }
  RUNSTATE_T RS;
  RS.F.assign(std::size_t(N) + 1, 0.0);
  for (auto _ : state) {
    MEUWISSENLUO_IN_MEM(RS, N, P);
    benchmark::ClobberMemory();
  }
}

void BM_RelationshipProduct(benchmark::State& state) {
  const auto N = std::int32_t(state.range(0)), G = std::int32_t(state.range(1));
  Workload& w = workload(N, G);
  // A group of N / 100 individuals of the last three generations.
  std::mt19937 rng(5);
  std::uniform_int_distribution<std::int32_t> recent(N - 3 * (N / G), N);
  std::vector<double> group(std::size_t(N) + 1, 0.0), Q, W(std::size_t(N) + 1);
  for (std::int32_t k = 0; k < N / 100; ++k) group[recent(rng)] = 1.0;
  for (auto _ : state) {
    state.PauseTiming();
    Q = group;
    state.ResumeTiming();
    A_TIMES_V_AVREL(w.RS, W, w.P, N, N, Q);
    benchmark::ClobberMemory();
  }
}

// The whole pedigree of N individuals as the group, with NQUANT = 2 x N classes (the most the
// lists step lets through): the members' mean kinship, the boundaries with their log records,
// and the group's result file, whose every record looks up its class. Log and result file go
// to scratch files in the working folder, removed at the end.
void BM_GroupMeanKinshipAndFile(benchmark::State& state) {
  const auto N = std::int32_t(state.range(0)), G = std::int32_t(state.range(1));
  Workload& w = workload(N, G);
  RUNSTATE_T& RS = w.RS;
  RS.IDTABLE = CONSTRUCTOR_TABLECHAR_T(25, N);
  RS.NEW2OLD.assign(std::size_t(N) + 1, 0);
  for (std::int32_t k = 1; k <= N; ++k) {
    ADD_TABLECHAR_T(RS.IDTABLE, "ID" + std::to_string(k), &RS.NEW2OLD[k]);
  }
  RS.NCG.assign(std::size_t(N) + 1, 3);
  RS.ECG.assign(std::size_t(N) + 1, 4.5);
  std::vector<std::int32_t> group(std::size_t(N) + 1);
  for (std::int32_t i = 1; i <= N; ++i) group[i] = N + 1 - i;  // youngest first
  RS.INS.NQUANT = 2 * N;
  RS.INS.POPAVRELFILE = "bench_group_result.txt";
  RS.INCL_AV = group;
  RS.NG = N;
  RS.LOGUNIT = rec::UNIT_LOG;
  rec::output_unit(rec::UNIT_LOG).open_replace("bench_group_log.txt");
  for (auto _ : state) {
    RS.QUANTILES.assign(std::size_t(RS.INS.NQUANT) + 1, 0.0);
    COMP_POP_AV_PED_REL(RS, w.P, N, RS.INCL_AV, N);
    WRITE_POP_AV_REL(RS, N);
  }
  rec::output_unit(rec::UNIT_LOG).close();
  std::remove("bench_group_log.txt");
  std::remove("bench_group_result.txt");
  state.counters["POPMK"] = RS.POPMK;
}

// The class lookup alone: every member's value of the group above against its 2 x N classes.
void BM_QuantileClassLookup(benchmark::State& state) {
  const auto N = std::int32_t(state.range(0));
  const RUNSTATE_T& RS = workload(N, std::int32_t(state.range(1))).RS;
  if (RS.POPAVREL.rows != N) {
    state.SkipWithError("run BM_GroupMeanKinshipAndFile first");
    return;
  }
  std::int64_t sum = 0;
  for (auto _ : state) {
    const QuantileClasses classes(RS);
    for (std::int32_t i = 1; i <= N; ++i) sum += classes(RS.POPAVREL(i, 1));
    benchmark::DoNotOptimize(sum);
  }
  state.counters["values"] = N;
}

}  // namespace

BENCHMARK(BM_Inbreeding)
    ->Args({100000, 25})
    ->Args({1000000, 25})
    ->Args({10000000, 30})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InbreedingEveryCore)
    ->Args({100000, 25})
    ->Args({1000000, 25})
    ->Args({10000000, 30})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InbreedingLine)->Args({1000000, 0})->Args({20000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InbreedingReference)
    ->Args({100000, 25})
    ->Args({1000000, 25})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_RelationshipProduct)
    ->Args({1000000, 25})
    ->Args({10000000, 30})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_GroupMeanKinshipAndFile)
    ->Args({200000, 25})
    ->Args({1000000, 25})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_QuantileClassLookup)
    ->Args({200000, 25})
    ->Args({1000000, 25})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
