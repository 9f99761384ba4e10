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

// The numbering passes in closed form. A pass g assigns every individual one of whose parents holds
// g when it is visited; an individual's last assignment comes in the pass of its parent with the
// larger final number, with both parents' values final by then. So GEN, NCG and ECG end as one
// sweep in code order gives them, GEN(i) = 1 + max(GEN(s), GEN(d)), with what an unknown parent
// reads depending on how far the passes go:
// - largest number below 999: the passes stop before pass 999; an unknown parent reads 0 (a
//   founder keeps 1) and NGENPED is the largest number, at least 1;
// - else pass 999 assigns every individual with an unknown parent as well (element 0 holds 999):
//   an unknown parent reads 999 (a founder gets 1000); no later pass goes empty before the
//   largest number, which is NGENPED.
// Two sweeps at most, bit for bit what the passes leave; the passes themselves would take
// N x (NGENPED + 1) visits, and on a line of descent of L >= 999 about L * L / 4 assignments.
//
// Data contract: IPEDTRUNC rows 1..N (N = NANIMTRUNC) with every known parent's code below its
// offspring's, and the log open on LOGUNIT. Leaves GEN(0..N) (GEN(0) = 999), NCG(0..N) and
// ECG(0..N) sized N + 1 (NCG(0) unused, ECG(0) = -1) and filled, NGENPED the number of the first
// pass that assigned nothing, and the generation counts in the log.
void COMPUTE_GENERATION_STATISTICS(RUNSTATE_T& RS) {
  const std::int32_t N = std::max<std::int32_t>(RS.NANIMTRUNC, 0);
  const std::size_t size = std::size_t(N) + 1;
  const PEDTABLE_T& PED = RS.IPEDTRUNC;
  std::vector<std::int32_t>& GEN = RS.GEN;
  std::vector<std::int32_t>& NCG = RS.NCG;
  std::vector<double>& ECG = RS.ECG;

  GEN.assign(size, 0);
  NCG.assign(size, NOGEN);
  ECG.assign(size, 0.0);
  ECG[0] = -1.0;

  // GEN(0) = 0 for this sweep: an unknown parent adds nothing, and a founder gets 1.
  std::int32_t largest = 0;
  for (std::int32_t i = 1; i <= N; ++i) {
    const std::int32_t s = PED(i, 1);
    const std::int32_t d = PED(i, 2);
    GEN[i] = std::max(GEN[s], GEN[d]) + 1;
    largest = std::max(largest, GEN[i]);
    // A founder gets NCG 0 and ECG 0: each unknown parent's term is (-1 + 1) * 0.5.
    NCG[i] = s != 0 && d != 0 ? std::min(NCG[s], NCG[d]) + 1 : 0;
    ECG[i] = (ECG[s] + 1.0) * 0.5 + (ECG[d] + 1.0) * 0.5;
  }
  GEN[0] = NOGEN;
  if (largest >= NOGEN) {
    for (std::int32_t i = 1; i <= N; ++i) {
      GEN[i] = std::max(GEN[PED(i, 1)], GEN[PED(i, 2)]) + 1;
      largest = std::max(largest, GEN[i]);
    }
  }
  RS.NGENPED = std::max<std::int32_t>(largest, 1);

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
