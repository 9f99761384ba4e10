// Pedigree phases: on generated in-memory pedigrees, generation statistics with the D diagonal
// (also on a line of descent), truncation to generations of ancestors, and the ordering of a
// shuffled coding; on the pedigree files of the scale workloads, the intake alone and with the
// ordering.
//
// The pedigree: 28 overlapping generations of equal size, the first of founders; each later
// generation has 300 sires drawn from the generation before, and dams drawn from the last five
// generations; 2% of the dams are unknown. Codes are in generation order (parents first).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "pedigree/generations.hpp"
#include "pedigree/intake.hpp"
#include "pedigree/ordering.hpp"
#include "pedigree/truncation.hpp"
#include "records/streams.hpp"
#include "records/text.hpp"
#include "workload.hpp"

namespace {

constexpr std::int32_t kGenerations = 28;
constexpr std::int32_t kSiresPerGeneration = 300;
constexpr std::int32_t kDamGenerations = 5;

struct Generated {
  PEDTABLE_T ped;
  std::int32_t n = 0;
  std::int32_t last_generation_first = 0;  // first code of the youngest generation
};

// The pedigree of `n` individuals, built once per size.
const Generated& pedigree(std::int32_t n) {
  static std::map<std::int32_t, Generated> made;
  auto [it, fresh] = made.try_emplace(n);
  Generated& g = it->second;
  if (!fresh) return g;
  g.n = n;
  g.ped.create(n);
  std::mt19937_64 rng(n);
  const std::int32_t per = n / kGenerations;
  auto first_of = [&](std::int32_t t) { return t * per + 1; };
  auto last_of = [&](std::int32_t t) { return t == kGenerations - 1 ? n : (t + 1) * per; };
  std::vector<std::int32_t> sires(kSiresPerGeneration);
  for (std::int32_t t = 1; t < kGenerations; ++t) {
    std::uniform_int_distribution<std::int32_t> prev(first_of(t - 1), last_of(t - 1));
    for (auto& s : sires) s = prev(rng);
    std::uniform_int_distribution<std::int32_t> dams(first_of(std::max(0, t - kDamGenerations)),
                                                     last_of(t - 1));
    std::uniform_int_distribution<std::int32_t> pick(0, kSiresPerGeneration - 1);
    for (std::int32_t i = first_of(t); i <= last_of(t); ++i) {
      std::int32_t d = dams(rng);
      // The sire must not be the dam.
      std::int32_t s = sires[pick(rng)];
      if (s == d) s = 0;
      g.ped(i, 1) = s;
      g.ped(i, 2) = rng() % 50 == 0 ? 0 : d;
    }
  }
  g.last_generation_first = first_of(kGenerations - 1);
  return g;
}

// Sends standard output (the console lines of the phases) to the null device while alive.
class QuietConsole {
 public:
  QuietConsole() {
    std::fflush(stdout);
    saved_ = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~QuietConsole() {
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }

 private:
  int saved_;
};

// Times the generation statistics with the D diagonal on the `n` individuals of `ped`.
void generation_statistics_of(benchmark::State& state, const PEDTABLE_T& ped, std::int32_t n) {
  RUNSTATE_T RS;
  RS.LOGUNIT = rec::UNIT_LOG;
  rec::output_unit(RS.LOGUNIT).open_replace("/dev/null");
  RS.IPEDTRUNC = ped;
  RS.NANIMTRUNC = n;
  RS.F.assign(std::size_t(n) + 1, 0.0);
  for (auto _ : state) {
    COMPUTE_GENERATION_STATISTICS(RS);
    COMPUTE_D_DIAGONAL(RS);
    benchmark::DoNotOptimize(RS.DI.data());
  }
  rec::output_unit(RS.LOGUNIT).close();
  state.counters["NGENPED"] = RS.NGENPED;
  state.counters["individuals/s"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_GenerationStatisticsAndDiagonal(benchmark::State& state) {
  const Generated& g = pedigree(std::int32_t(state.range(0)));
  generation_statistics_of(state, g.ped, g.n);
}

// A line of descent of range(0) individuals, each the sire of the next, every dam unknown: with
// 999 levels or more the generation numbering goes on beyond 999 (and NGENPED is about N + 999).
void BM_GenerationStatisticsLineOfDescent(benchmark::State& state) {
  const std::int32_t n = std::int32_t(state.range(0));
  PEDTABLE_T ped;
  ped.create(n);
  for (std::int32_t i = 2; i <= n; ++i) ped(i, 1) = i - 1;
  generation_statistics_of(state, ped, n);
}

// Truncation with the youngest generation as the individuals of interest, NGEN = range(1).
void BM_Truncate(benchmark::State& state) {
  const Generated& g = pedigree(std::int32_t(state.range(0)));
  const std::int32_t ngen = std::int32_t(state.range(1));
  std::vector<std::int32_t> inmk(1, 0);
  for (std::int32_t i = g.last_generation_first; i <= g.n; ++i) inmk.push_back(i);
  std::vector<std::int32_t> identity(std::size_t(g.n) + 1);
  std::iota(identity.begin(), identity.end(), 0);
  PEDTABLE_T ped;
  std::vector<std::int32_t> old2new, new2old;
  std::int32_t kept = 0;
  QuietConsole quiet;
  for (auto _ : state) {
    state.PauseTiming();
    ped = g.ped;
    old2new = identity;
    new2old = identity;
    kept = g.n;
    state.ResumeTiming();
    TRUNCATEPEDIGREE(ped, kept, inmk, std::int32_t(inmk.size()) - 1, old2new, new2old, ngen);
    benchmark::DoNotOptimize(ped.cells.data());
  }
  state.counters["kept"] = kept;
}

// Ordering of the same pedigree under a random coding (as ID-table entry numbers would be).
void BM_GetOrderShuffled(benchmark::State& state) {
  const Generated& g = pedigree(std::int32_t(state.range(0)));
  std::vector<std::int32_t> code(std::size_t(g.n) + 1);
  std::iota(code.begin(), code.end(), 0);
  std::mt19937_64 rng(7);
  std::shuffle(code.begin() + 1, code.end(), rng);
  PEDTABLE_T shuffled;
  shuffled.create(g.n);
  for (std::int32_t i = 1; i <= g.n; ++i) {
    shuffled(code[i], 1) = code[g.ped(i, 1)];
    shuffled(code[i], 2) = code[g.ped(i, 2)];
  }
  std::vector<std::int32_t> order, position;
  for (auto _ : state) {
    GETORDER(shuffled, g.n, 0, order, &position);
    benchmark::DoNotOptimize(order.data());
  }
}

// The pedigree intake of the generated pedigree file of a scale workload (W1: 1 million
// individuals, W2: 10 million), followed by the ordering when `order` is set. Each iteration
// starts from an empty ID table, as a run does.
void intake_of_workload(benchmark::State& state, const char* workload, bool order) {
  const std::filesystem::path dir = cdhbench::workload_dir(workload);
  std::optional<RUNSTATE_T> RS;
  QuietConsole quiet;
  for (auto _ : state) {
    state.PauseTiming();
    RS.reset();
    RS.emplace();
    RS->LOGUNIT = rec::UNIT_LOG;
    rec::output_unit(RS->LOGUNIT).open_replace("/dev/null");
    RS->INS.PEDFILE = (dir / "pedigree.txt").string();
    RS->INS.FIELDANIM = 1;
    RS->INS.FIELDSIRE = 2;
    RS->INS.FIELDDAM = 3;
    RS->INS.BASEPOPTYPE = 1;
    RS->INS.UNKNOWNCODE = rec::fit("0", 25);
    RS->IDTABLE = CONSTRUCTOR_TABLECHAR_T(25);
    state.ResumeTiming();
    READ_PEDIGREE_FILE(*RS);
    if (order) GETORDER(RS->PED, RS->NANIM, 0, RS->NEW2OLD, &RS->OLD2NEW);
    benchmark::DoNotOptimize(RS->PED.cells.data());
  }
  rec::output_unit(rec::UNIT_LOG).close();
  state.counters["records"] = RS->NREC;
  state.counters["NANIM"] = RS->NANIM;
  state.counters["records/s"] =
      benchmark::Counter(RS->NREC, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Intake(benchmark::State& state, const char* workload) {
  intake_of_workload(state, workload, false);
}
void BM_IntakeAndOrdering(benchmark::State& state, const char* workload) {
  intake_of_workload(state, workload, true);
}

BENCHMARK(BM_GenerationStatisticsAndDiagonal)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerationStatisticsLineOfDescent)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Truncate)
    ->Args({1000000, 3})
    ->Args({1000000, 100})
    ->Args({10000000, 3})
    ->Args({10000000, 100})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetOrderShuffled)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Intake, W1, "W1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Intake, W2, "W2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IntakeAndOrdering, W1, "W1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IntakeAndOrdering, W2, "W2")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
