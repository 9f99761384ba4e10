// "CDH_pedigree.txt": the pedigree as used, one record of three IDs per individual.
#include "pedigree/pedigreefile.hpp"

#include <string>
#include <string_view>

#include "records/streams.hpp"
#include "records/text.hpp"

namespace {

// The ID of ordered code `code`, or "0" for an unknown parent, without trailing blanks.
std::string_view id_text(const RUNSTATE_T& RS, std::int32_t code) {
  return code == 0 ? "0" : rec::trim_right(ordered_id(RS, code));
}

}  // namespace

// Expects codes 1..count of IPEDTRUNC with parents in 0..count and NEW2OLD mapping them into
// IDTABLE; leaves the file holding one record per code, in code order.
void WRITE_TRUNCATED_PEDIGREE(RUNSTATE_T& RS, const PEDTABLE_T& IPEDTRUNC, std::int32_t count) {
  rec::OutStream& out = rec::output_unit(rec::UNIT_RESULT);
  out.open_replace("CDH_pedigree.txt");
  std::string record;
  for (std::int32_t i = 1; i <= count; ++i) {
    record.assign(id_text(RS, i));
    record += ' ';
    record += id_text(RS, IPEDTRUNC(i, 1));
    record += ' ';
    record += id_text(RS, IPEDTRUNC(i, 2));
    out.write_record(record);
  }
  out.close();
}
