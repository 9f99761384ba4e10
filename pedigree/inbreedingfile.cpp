// Inbreeding coefficients taken from a file: one record per individual, the last one winning.
#include "pedigree/inbreedingfile.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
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

  const std::size_t fields = static_cast<std::size_t>(std::max(id_field, f_field));
  RS.PEDIGREERECORD.assign(fields + 1, std::string(LENID, ' '));
  std::vector<rec::Item> items;
  items.reserve(fields);
  for (std::size_t k = 1; k <= fields; ++k) {
    items.push_back(rec::Item::text(RS.PEDIGREERECORD[k], LENID));
  }
  RS.F.assign(static_cast<std::size_t>(std::max(RS.NANIMTRUNC, 0)) + 1, 0.0);
  rec::OutStream& log = rec::output_unit(RS.LOGUNIT);

  const std::string& id = RS.PEDIGREERECORD[static_cast<std::size_t>(id_field)];
  const std::string& coefficient = RS.PEDIGREERECORD[static_cast<std::size_t>(f_field)];
  for (long n = 1; rec::read_free(in, items).ok(); ++n) {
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
