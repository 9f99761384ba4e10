// The group list and the individual list: IDs looked up in the ID table, in file order.
#include "pedigree/lists.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/error.hpp"
#include "records/freeformat.hpp"
#include "records/streams.hpp"
#include "records/text.hpp"

namespace {

// Reads one list file: a count pass sizes the list (1-based) and is logged, a lookup pass keeps
// the entry number of each ID found and reports every other ID on the console. Leaves `list`
// with count + 1 elements and `count` at the number of entries; IDBUF holds the last ID read.
void read_list(RUNSTATE_T& RS, const std::string& file, std::vector<std::int32_t>& list,
               std::int32_t& count, std::string_view count_text) {
  rec::InStream& in = rec::input_unit(rec::UNIT_INPUT);
  in.open_read_regular(file, rec::EXIT_INPUT_OPEN);
  if (RS.IDBUF.size() != LENID) RS.IDBUF.resize(LENID, ' ');
  const rec::Item id[] = {rec::Item::text(RS.IDBUF, LENID)};

  std::int32_t records = 0;
  while (rec::read_free(in, id).ok()) ++records;
  count = records;
  rec::write_free(rec::output_unit(RS.LOGUNIT), {count_text, count});

  in.rewind();
  list.assign(static_cast<std::size_t>(records) + 1, 0);
  std::int32_t m = 0;
  // The same reads as the count pass: at most `records` of them succeed.
  for (std::int32_t r = 0; r < records && rec::read_free(in, id).ok(); ++r) {
    const std::int32_t e = GETINDEX_TABLECHAR_T(RS.IDTABLE, RS.IDBUF);
    if (e < 0) {
      rec::write_free(
          rec::console(),
          {" Individual in file with individuals in MK does not exist in pedigree. Check ",
           rec::trim_right(RS.IDBUF)});
      continue;
    }
    list[static_cast<std::size_t>(++m)] = e;
  }
  count = m;
  in.close();
}

// Ends the run with the error "`what`; `why`" (the log gets it as its last line, as for every
// error after the log is open).
[[noreturn]] void refuse(const std::string& what, const std::string& why) {
  rec::fail(rec::EXIT_INPUT_CONTENT, what + "; " + why);
}

}  // namespace

void READ_GROUP_LIST(RUNSTATE_T& RS) {
  read_list(RS, RS.INS.GROUPFILE, RS.INCL_AV, RS.NG,
            " Number of individuals in calculation of mean kinship: ");
}

void READ_INDIVIDUAL_LIST(RUNSTATE_T& RS) {
  read_list(RS, RS.INS.INDIVFILE, RS.COMP_AV, RS.NC,
            " Number of individuals for which mean kinship is calculated: ");
}

void CHECK_GROUP_LIST(RUNSTATE_T& RS) {
  const std::string file(rec::trim(RS.INS.GROUPFILE));
  if (RS.NG < 2) {
    refuse(file + ": " + std::to_string(RS.NG) + (RS.NG == 1 ? " group member" : " group members") +
               " found in the pedigree",
           "the group mean kinship needs at least two");
  }
  if (static_cast<std::int64_t>(RS.INS.NQUANT) > 2 * static_cast<std::int64_t>(RS.NG)) {
    refuse(file + ": " + std::to_string(RS.INS.NQUANT) + " quantile classes asked for",
           "more than twice the " + std::to_string(RS.NG) + " group members found in the pedigree");
  }
}
