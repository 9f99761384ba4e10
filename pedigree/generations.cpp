// Generation statistics (generation numbers, complete and equivalent complete generations) and
// the diagonal of D.
#include "pedigree/generations.hpp"

#include <algorithm>
#include <span>
#include <vector>

#include "records/fixedformat.hpp"
#include "records/freeformat.hpp"
#include "records/streams.hpp"

namespace {

// The generation number that stands for none; element 0 of GEN, read for an unknown parent.
constexpr std::int32_t NOGEN = 999;

}  // namespace

// Data contract: IPEDTRUNC rows 1..N (N = NANIMTRUNC) with every known parent's code below its
// offspring's, and the log open on LOGUNIT. Leaves GEN(0..N), NCG(0..N) and ECG(0..N) sized N + 1
// (NCG(0) unused) and filled, NGENPED the number of the first pass that assigned nothing, and the
// generation counts in the log. The passes read every value as it stands at that moment, values
// given earlier in the same pass included.
void COMPUTE_GENERATION_STATISTICS(RUNSTATE_T& RS) {
  const std::int32_t N = std::max<std::int32_t>(RS.NANIMTRUNC, 0);
  const std::size_t size = std::size_t(N) + 1;
  const PEDTABLE_T& PED = RS.IPEDTRUNC;
  std::vector<std::int32_t>& GEN = RS.GEN;
  std::vector<std::int32_t>& NCG = RS.NCG;
  std::vector<double>& ECG = RS.ECG;

  GEN.assign(size, NOGEN);
  NCG.assign(size, NOGEN);
  ECG.assign(size, 0.0);
  ECG[0] = -1.0;

  for (std::int32_t i = 1; i <= N; ++i) {
    if (PED(i, 1) == 0 && PED(i, 2) == 0) {
      GEN[i] = 1;
      NCG[i] = 0;
      ECG[i] = 0.0;
    }
  }

  std::int32_t g = 0;
  for (;;) {
    ++g;
    std::int32_t count = 0;
    for (std::int32_t i = 1; i <= N; ++i) {
      const std::int32_t s = PED(i, 1);
      const std::int32_t d = PED(i, 2);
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
    if (count == 0) break;
  }
  RS.NGENPED = g;

  // Individuals per generation number, for the log (numbers above NGENPED cannot occur).
  std::vector<std::int32_t> in_generation(std::size_t(RS.NGENPED) + 1, 0);
  for (std::int32_t i = 1; i <= N; ++i) {
    if (GEN[i] >= 1 && GEN[i] <= RS.NGENPED) ++in_generation[GEN[i]];
  }

  rec::OutStream& log = rec::output_unit(RS.LOGUNIT);
  rec::Fixed line;
  log.write_record(
      line.text(" Number of generations in the pedigree is ").integer(RS.NGENPED).str());
  rec::write_free(log, std::span<const rec::FreeItem>());
  for (std::int32_t h = 1; h <= RS.NGENPED; ++h) {
    line.clear();
    line.text(" Number of individuals in generation ").integer(h).text(" is ");
    log.write_record(line.integer(in_generation[h]).str());
  }
  rec::write_free(log, std::span<const rec::FreeItem>());
}

// Data contract: IPEDTRUNC rows 1..N and F(0..N). Leaves F(0) = 0 and DI(1..N) (sized N + 1).
void COMPUTE_D_DIAGONAL(RUNSTATE_T& RS) {
  const std::int32_t N = std::max<std::int32_t>(RS.NANIMTRUNC, 0);
  const PEDTABLE_T& PED = RS.IPEDTRUNC;
  std::vector<double>& F = RS.F;
  std::vector<double>& DI = RS.DI;

  F[0] = 0.0;
  DI.assign(std::size_t(N) + 1, 0.0);
  for (std::int32_t i = 1; i <= N; ++i) {
    const std::int32_t s = PED(i, 1);
    const std::int32_t d = PED(i, 2);
    const int u = (s == 0) + (d == 0);
    DI[i] = double(u + 2) / 4.0 - (F[s] + F[d]) * 0.25;
  }
}
