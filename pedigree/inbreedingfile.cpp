// Inbreeding coefficients taken from a file: one record per individual, the last one winning.
#include "pedigree/inbreedingfile.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "records/error.hpp"
#include "records/freeformat.hpp"
#include "records/streams.hpp"
#include "records/text.hpp"

namespace {

// Ends the run when a field number of the inbreeding file is not a position from 1 up.
void require_field_number(const RUNSTATE_T& RS, const char* setting, std::int32_t field) {
  if (field >= 1) return;
  rec::fail(rec::EXIT_INPUT_CONTENT, std::string(rec::trim(RS.INS.INBRFILE)) + ": " + setting +
                                         " " + std::to_string(field) +
                                         " is not a field number (fields count from 1)");
}

}  // namespace

// Expects IDTABLE and OLD2NEW of the pedigree as used and NANIMTRUNC; leaves F(0..NANIMTRUNC)
// holding each individual's coefficient from its last record in the file, 0 where none is given.
void READ_INBREEDING_FILE(RUNSTATE_T& RS) {
  const std::int32_t id_field = RS.INS.FIELDINBRID;
  const std::int32_t f_field = RS.INS.FIELDINBR;
  require_field_number(RS, "FIELDINBRID", id_field);
  require_field_number(RS, "FIELDINBR", f_field);

  rec::InStream& in = rec::input_unit(rec::UNIT_INPUT);
  in.open_read(RS.INS.INBRFILE, rec::EXIT_INPUT_OPEN);

  // Only the ID and the coefficient are kept; the values between and before them are stepped
  // over, so that a field number costs nothing however large. Both keep their values across
  // records, for the fields that a record leaves without a value.
  const std::size_t fields = static_cast<std::size_t>(std::max(id_field, f_field));
  std::string id(LENID, ' '), coefficient(LENID, ' ');
  std::vector<rec::KeptItem> kept = {
      {static_cast<std::size_t>(id_field), rec::Item::text(id, LENID)},
      {static_cast<std::size_t>(f_field), rec::Item::text(coefficient, LENID)}};
  if (f_field < id_field) std::swap(kept[0], kept[1]);
  RS.F.assign(static_cast<std::size_t>(std::max(RS.NANIMTRUNC, 0)) + 1, 0.0);
  rec::OutStream& log = rec::output_unit(RS.LOGUNIT);

  for (long n = 1; rec::read_free_keeping(in, fields, kept).ok(); ++n) {
    RS.IDBUF.assign(id);
    const std::int32_t e = GETINDEX_TABLECHAR_T(RS.IDTABLE, RS.IDBUF);
    if (e < 0) {
      rec::write_free(log, {" Individual in inbreeding file does not exist in pedigree. Check ",
                            rec::trim_right(RS.IDBUF)});
      continue;
    }
    double value = 0.0;
    const rec::Item item[] = {rec::Item::real(value)};
    if (!rec::read_free(coefficient, item).ok()) {
      rec::fail(rec::EXIT_INPUT_CONTENT,
                in.name() + ": record " + std::to_string(n) + ": the inbreeding coefficient \"" +
                    std::string(rec::trim(coefficient)) + "\" of " +
                    std::string(rec::trim_right(RS.IDBUF)) + " is not a number");
    }
    const std::int32_t k = RS.OLD2NEW[static_cast<std::size_t>(e)];
    if (k != 0) RS.F[static_cast<std::size_t>(k)] = value;  // 0: removed by the truncation
  }
  in.close();
}
