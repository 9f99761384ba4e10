// Relationship-matrix products, mean kinship and quantile classes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pedigree/runstate.hpp"

// W(1..NFWD) = A x Q by Colleau's indirect method, reading RS.DI; Q (1..) is overwritten by T'Q.
void A_TIMES_V_AVREL(const RUNSTATE_T& RS, std::vector<double>& W, const PEDTABLE_T& IPED2,
                     std::int32_t NFWD, std::int32_t NBWD, std::vector<double>& Q);
// Mean kinship of each COMP_AV(1..NC) with the group INCL_AV(1..NG) into RS.AVREL column 1.
void COMP_AV_PED_REL(RUNSTATE_T& RS, const PEDTABLE_T& PED, std::int32_t N,
                     const std::vector<std::int32_t>& INCL_AV, std::int32_t NG,
                     const std::vector<std::int32_t>& COMP_AV, std::int32_t NC);
// Each group member's mean kinship with the others (RS.POPAVREL, sorted), POPMK and QUANTILES
// (sized 0..NQUANT here), logged.
void COMP_POP_AV_PED_REL(RUNSTATE_T& RS, const PEDTABLE_T& PED, std::int32_t N,
                         const std::vector<std::int32_t>& INCL_AV, std::int32_t NG);
// The boundary index k (1..NG) of class q of NQUANT classes over NG sorted values.
std::int32_t QUANTILE_INDEX(std::int32_t q, std::int32_t NQUANT, std::int32_t NG);
// The quantile class of a mean-kinship value; QuantileClasses for many values.
std::int32_t GETQUANTILE(const RUNSTATE_T& RS, double x);

// The quantile classes of mean-kinship values against QUANTILES(1..NQUANT-1) as they stand when
// it is made: the first q whose boundary is strictly greater than the value, else NQUANT.
class QuantileClasses {
 public:
  // Takes NQUANT and the boundaries of RS, which must outlive the object and stay unchanged.
  explicit QuantileClasses(const RUNSTATE_T& RS);
  QuantileClasses(const QuantileClasses&) = delete;
  QuantileClasses& operator=(const QuantileClasses&) = delete;
  // The class of x, found by binary search.
  std::int32_t operator()(double x) const;

 private:
  std::int32_t nquant_;
  std::vector<double> running_max_;  // used only when the boundaries are not in order
  std::span<const double> bounds_;   // non-decreasing, no NaN
};
