// Relationship-matrix products, mean kinship and quantile classes.
#include "kinship/meankinship.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "kinship/heapsort.hpp"
#include "records/fixedformat.hpp"
#include "records/freeformat.hpp"
#include "records/streams.hpp"

// Expects: parents coded below their offspring, RS.DI(1..NFWD), Q(1..NBWD) non-negative.
// Leaves: W = A x Q in W(1..NFWD) (the rest of W zero) and T'Q in Q. The backward pass passes
// half of each element to the parents; the forward pass averages the parents' results and adds
// the D term. Zero elements are skipped in both passes.
void A_TIMES_V_AVREL(const RUNSTATE_T& RS, std::vector<double>& W, const PEDTABLE_T& IPED2,
                     std::int32_t NFWD, std::int32_t NBWD, std::vector<double>& Q) {
  for (double& w : W) w = 0.0;
  for (std::int32_t i = NBWD; i >= 1; --i) {
    if (Q[i] > 0) {
      const std::int32_t s = IPED2(i, 1), d = IPED2(i, 2);
      if (s != 0) Q[s] = Q[s] + 0.5 * Q[i];
      if (d != 0) Q[d] = Q[d] + 0.5 * Q[i];
    }
  }
  for (std::int32_t i = 1; i <= NFWD; ++i) {
    const std::int32_t s = IPED2(i, 1), d = IPED2(i, 2);
    double t = 0.0;
    if (s != 0) {
      t = t + W[s];
      W[i] = 0.5 * t;
    }
    if (d != 0) {
      t = t + W[d];
      W[i] = 0.5 * t;
    }
    if (Q[i] > 0) W[i] = W[i] + RS.DI[i] * Q[i];
  }
}

namespace {

// V(1..N) = A x (0/1 indicator of the codes INCL_AV(1..NG)), with F(0) set to 0.
std::vector<double> group_relationship_sums(RUNSTATE_T& RS, const PEDTABLE_T& PED, std::int32_t N,
                                            const std::vector<std::int32_t>& INCL_AV,
                                            std::int32_t NG) {
  const std::size_t n = N > 0 ? std::size_t(N) : 0;
  std::vector<double> Q(n + 1, 0.0);
  for (std::int32_t i = 1; i <= NG; ++i) Q[INCL_AV[i]] = 1.0;
  RS.F[0] = 0.0;
  std::vector<double> V(n + 1);
  A_TIMES_V_AVREL(RS, V, PED, N, N, Q);
  return V;
}

}  // namespace

// Expects: NG >= 1, codes of both lists in 1..N, RS.DI and RS.F(0..N).
// Leaves: AVREL(i,1) = mean kinship of COMP_AV(i) with the NG group entries, F(0) = 0.
void COMP_AV_PED_REL(RUNSTATE_T& RS, const PEDTABLE_T& PED, std::int32_t N,
                     const std::vector<std::int32_t>& INCL_AV, std::int32_t NG,
                     const std::vector<std::int32_t>& COMP_AV, std::int32_t NC) {
  if (!RS.AVREL.allocated()) RS.AVREL.create(NC, 3);
  for (std::int32_t i = 1; i <= NC; ++i) RS.AVREL(i, 1) = 0.0;
  const std::vector<double> V = group_relationship_sums(RS, PED, N, INCL_AV, NG);
  const double ng = double(NG);
  for (std::int32_t i = 1; i <= NC; ++i) RS.AVREL(i, 1) = (0.5 * V[COMP_AV[i]]) / ng;
}

// Expects: NG >= 2 (smaller groups are refused by the lists step), codes in 1..N, RS.DI, RS.F.
// Leaves: POPAVREL sorted ascending by mean kinship with list positions in column 2, POPMK,
// QUANTILES sized 0..NQUANT and filled from 1, F(0) = 0, and the log lines of the population
// mean kinship.
void COMP_POP_AV_PED_REL(RUNSTATE_T& RS, const PEDTABLE_T& PED, std::int32_t N,
                         const std::vector<std::int32_t>& INCL_AV, std::int32_t NG) {
  RS.POPAVREL.create(NG, 2);
  const std::vector<double> V = group_relationship_sums(RS, PED, N, INCL_AV, NG);
  const double others = double(NG - 1);
  for (std::int32_t i = 1; i <= NG; ++i) {
    const std::int32_t m = INCL_AV[i];
    const double own = 1.0 + RS.F[m];
    RS.POPAVREL(i, 1) = std::fabs((0.5 * (V[m] - own)) / others);
    RS.POPAVREL(i, 2) = double(i);
  }
  HEAPSORT2(NG, 1, RS.POPAVREL, 2);

  double s = 0.0;
  for (std::int32_t i = 1; i <= NG; ++i) s = RS.POPAVREL(i, 1) + s;
  RS.POPMK = s / double(NG);
  rec::OutStream& log = rec::output_unit(RS.LOGUNIT);
  rec::Fixed rec;
  log.write_record(rec.text(" Population mean kinship: ").real(RS.POPMK, 8, 5).str());

  const std::int32_t NQUANT = RS.INS.NQUANT;
  RS.QUANTILES.assign(std::size_t(std::max<std::int32_t>(NQUANT, 0)) + 1, 0.0);
  for (std::int32_t q = 1; q <= NQUANT; ++q)
    RS.QUANTILES[q] = RS.POPAVREL(QUANTILE_INDEX(q, NQUANT, NG), 1);

  rec::write_free(log, {" Mean kinship quantiles "});
  rec::write_free(log, {" Number of quantiles: ", NQUANT});
  rec::write_free(log, {" Boundaries:"});
  for (std::int32_t q = 1; q <= NQUANT - 1; ++q) {
    rec.clear();
    rec.text(" from ").integer(q).text(" to ").integer(q + 1).text(": ");
    log.write_record(rec.real(RS.QUANTILES[q], 7, 4).str());
  }
}

// Every step in single precision, as the class boundaries have always been placed: a quotient
// exactly half-way can come out below the half and give the lower index. Clamped into 1..NG,
// since for groups above 2^23 entries the half added can round up past NG.
std::int32_t QUANTILE_INDEX(std::int32_t q, std::int32_t NQUANT, std::int32_t NG) {
  const float a = float(NQUANT);
  const float b = 1.0f / a;
  const float u = float(q) * b;
  const float e = u * float(NG);
  const float g = e + 0.5f;
  const std::int32_t k = std::int32_t(g);
  if (k > NG) return NG;
  if (k < 1) return 1;
  return k;
}

std::int32_t GETQUANTILE(const RUNSTATE_T& RS, double x) {
  return QuantileClasses(RS)(x);
}

// Expects: QUANTILES(1..NQUANT-1). Leaves: bounds_ a non-decreasing sequence without NaN whose
// first element greater than x has the index of the first boundary greater than x. Boundaries
// from a sorted table are already such a sequence and are searched in place; otherwise (a NaN
// among the mean kinships leaves the sort out of order) the running maximum of the boundaries,
// a NaN skipped, since a NaN boundary is greater than no value.
QuantileClasses::QuantileClasses(const RUNSTATE_T& RS) : nquant_(RS.INS.NQUANT) {
  const std::size_t n = nquant_ > 1 ? std::size_t(nquant_ - 1) : 0;
  const std::span<const double> given =
      n ? std::span(RS.QUANTILES).subspan(1, n) : std::span<const double>();
  bool ordered = n == 0 || !std::isnan(given[0]);
  for (std::size_t q = 1; ordered && q < n; ++q) ordered = given[q] >= given[q - 1];
  if (ordered) {
    bounds_ = given;
    return;
  }
  running_max_.resize(n);
  double top = -std::numeric_limits<double>::infinity();
  for (std::size_t q = 0; q < n; ++q) {
    if (given[q] > top) top = given[q];
    running_max_[q] = top;
  }
  bounds_ = running_max_;
}

// A NaN value is less than no boundary and so gets NQUANT, as with any value above them all.
std::int32_t QuantileClasses::operator()(double x) const {
  const auto it = std::upper_bound(bounds_.begin(), bounds_.end(), x);
  if (it == bounds_.end()) return nquant_;
  return std::int32_t(it - bounds_.begin()) + 1;
}
