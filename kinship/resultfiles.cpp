// The result files: mean kinship per individual and per group member, inbreeding coefficients.
#include "kinship/resultfiles.hpp"

#include <string_view>

#include "kinship/meankinship.hpp"
#include "records/fixedformat.hpp"
#include "records/streams.hpp"
#include "records/text.hpp"

namespace {

// Copies the ID of ordered code k into RS.IDBUF (LENID characters).
void fetch_id(RUNSTATE_T& RS, std::int32_t k) {
  rec::assign_fit(RS.IDBUF, ordered_id(RS, k), LENID);
}

// One record of a mean-kinship file: ID, mean kinship, its class, NCG and ECG of code k.
void write_mean_kinship(RUNSTATE_T& RS, rec::OutStream& out, rec::Fixed& record,
                        const QuantileClasses& classes, std::int32_t k, double value) {
  fetch_id(RS, k);
  record.clear();
  record.text(RS.IDBUF).blank().real(value, 7, 4).blank().integer(classes(value));
  record.blank().integer(RS.NCG[k]).blank().real(RS.ECG[k], 5, 1);
  out.write_record(record.str());
}

}  // namespace

// Expects: POPAVREL sorted with list positions in column 2, QUANTILES, NCG, ECG, the ID table.
// Leaves: POPAVRELFILE holding one record per row 1..count.
void WRITE_POP_AV_REL(RUNSTATE_T& RS, std::int32_t count) {
  rec::OutStream& out = rec::output_unit(rec::UNIT_RESULT);
  out.open_replace(rec::trim_right(RS.INS.POPAVRELFILE));
  rec::Fixed record;
  const QuantileClasses classes(RS);
  for (std::int32_t i = 1; i <= count; ++i) {
    const std::int32_t r = std::int32_t(RS.POPAVREL(i, 2));
    write_mean_kinship(RS, out, record, classes, RS.INCL_AV[r], RS.POPAVREL(i, 1));
  }
  out.close();
}

// Expects: AVREL column 1 for COMP_AV(1..count), QUANTILES, NCG, ECG, the ID table.
// Leaves: AVRELFILE holding one record per list entry, in list order.
void WRITE_AV_REL(RUNSTATE_T& RS, std::int32_t count) {
  rec::OutStream& out = rec::output_unit(rec::UNIT_RESULT);
  out.open_replace(rec::trim_right(RS.INS.AVRELFILE));
  rec::Fixed record;
  const QuantileClasses classes(RS);
  for (std::int32_t i = 1; i <= count; ++i)
    write_mean_kinship(RS, out, record, classes, RS.COMP_AV[i], RS.AVREL(i, 1));
  out.close();
}

// Expects: F(1..count), the ID table. Leaves: "CDH_InbrCoef.txt" with one record per code.
void WRITE_F(RUNSTATE_T& RS, std::int32_t count) {
  rec::OutStream& out = rec::output_unit(rec::UNIT_RESULT);
  out.open_replace("CDH_InbrCoef.txt");
  rec::Fixed record;
  for (std::int32_t k = 1; k <= count; ++k) {
    fetch_id(RS, k);
    record.clear();
    out.write_record(record.text(RS.IDBUF).blank().real(RS.F[k], 7, 4).str());
  }
  out.close();
}
