// Pedigree file intake: a counting pass, a pass that codes every individual with a record, and
// a pass that codes the real parents and fills PED.
#include "pedigree/intake.hpp"

#include <string>
#include <vector>

#include "records/error.hpp"
#include "records/freeformat.hpp"
#include "records/text.hpp"

namespace {

constexpr std::size_t kFirstLineLength = 1000;

// What is wrong with the unknown-parent settings, or an empty text when they are usable.
std::string unknown_parent_setting_fault(const INSTRUCTIONS_T& ins) {
  if (ins.BASEPOPTYPE == 1) return {};
  if (ins.BASEPOPTYPE == 2) {
    if (ins.MARKERPOS >= 1 && ins.MARKERPOS <= static_cast<std::int32_t>(LENID)) return {};
    return "MARKERPOS " + std::to_string(ins.MARKERPOS) +
           " is outside 1..25 (unknown parents from multiple base populations)";
  }
  return "BASEPOPTYPE " + std::to_string(ins.BASEPOPTYPE) +
         " is neither 1 (single base population) nor 2 (multiple base populations)";
}

// The record reader of the three passes: one item per field of PEDIGREERECORD, built once.
struct PedigreeReader {
  RUNSTATE_T& RS;
  rec::InStream& in;
  std::vector<rec::Item> items;
  std::int32_t n = 0;  // records read in the current pass

  PedigreeReader(RUNSTATE_T& rs, rec::InStream& stream) : RS(rs), in(stream) {
    items.reserve(static_cast<std::size_t>(RS.NFIELDS));
    for (std::int32_t k = 1; k <= RS.NFIELDS; ++k) {
      items.push_back(rec::Item::text(RS.PEDIGREERECORD[static_cast<std::size_t>(k)], LENID));
    }
  }
  // Starts a pass at the first record.
  void start_pass() {
    in.rewind();
    n = 0;
  }
  // Reads the next record into PEDIGREERECORD; false ends the pass (end of file or a bad record).
  bool next() {
    if (!rec::read_free(in, items).ok()) return false;
    ++n;
    return true;
  }
  // Copies field `field` (the setting `setting`) into IDBUF; a field outside the record ends the
  // run.
  void field_to_idbuf(std::int32_t field, const char* setting) {
    if (field < 1 || field > RS.NFIELDS) {
      rec::fail(rec::EXIT_INPUT_CONTENT, in.name() + ": record " + std::to_string(n) + ": " +
                                             setting + " " + std::to_string(field) +
                                             " is outside the " + std::to_string(RS.NFIELDS) +
                                             " field(s) of the pedigree records");
    }
    RS.IDBUF.assign(RS.PEDIGREERECORD[static_cast<std::size_t>(field)]);
  }
};

// Codes the parent in IDBUF into PED(i, column) when it is real; a parent without a record is
// reported and counted at its first mention.
void code_parent(RUNSTATE_T& RS, const PedigreeReader& reader, std::int32_t i, int column,
                 const char* report) {
  if (!REALPARENT(RS, RS.IDBUF)) return;
  std::int32_t code = 0;
  bool is_new = false;
  ADD_TABLECHAR_T(RS.IDTABLE, RS.IDBUF, &code, &is_new);
  if (is_new) {
    rec::write_free(rec::output_unit(RS.LOGUNIT),
                    {report, rec::trim_right(RS.IDBUF), " in record ", reader.n});
    ++RS.NPARNOREC;
  }
  RS.PED(i, column) = code;
}

}  // namespace

void GETNUMBERFIELDSINRECORD(rec::InStream& in, std::int32_t& n) {
  std::string GENLINE(kFirstLineLength, ' ');
  (void)rec::read_line(in, GENLINE, kFirstLineLength);  // an empty file leaves it blank
  in.rewind();
  n = 1;
  bool previous_separator = true;
  for (const char c : rec::trim_right(GENLINE)) {
    const bool separator = c == ' ' || c == '\t' || c == ',';
    if (separator && !previous_separator) ++n;
    previous_separator = separator;
  }
}

bool REALPARENT(RUNSTATE_T& RS, std::string_view ANIMAL) {
  const INSTRUCTIONS_T& ins = RS.INS;
  if (ins.BASEPOPTYPE == 1) return rec::trim_right(ANIMAL) != rec::trim_right(ins.UNKNOWNCODE);
  if (const std::string fault = unknown_parent_setting_fault(ins); !fault.empty()) {
    rec::fail(rec::EXIT_INPUT_CONTENT, "unknown-parent setting: " + fault);
  }
  // GENGRANIM: the ID in 25 characters, left-justified for a position counted from the left,
  // right-justified for one counted from the right; then one character is compared.
  const std::string_view id = ANIMAL.substr(0, LENID);
  RS.GENGRANIM.assign(LENID, ' ');
  std::size_t pos = 0;
  if (ins.MARKERLEFT) {
    const std::string_view moved = rec::trim(id);  // leading blanks go to the end
    RS.GENGRANIM.replace(0, moved.size(), moved);
    pos = static_cast<std::size_t>(ins.MARKERPOS) - 1;
  } else {
    const std::string_view moved = rec::trim_right(id);  // trailing blanks go to the front
    RS.GENGRANIM.replace(LENID - moved.size(), moved.size(), moved);
    pos = LENID - static_cast<std::size_t>(ins.MARKERPOS);
  }
  const char marker = ins.MARKER.empty() ? ' ' : ins.MARKER[0];
  return RS.GENGRANIM[pos] != marker;
}

void READ_PEDIGREE_FILE(RUNSTATE_T& RS) {
  rec::InStream& in = rec::input_unit(rec::UNIT_INPUT);
  rec::OutStream& log = rec::output_unit(RS.LOGUNIT);
  in.open_read_regular(RS.INS.PEDFILE, rec::EXIT_INPUT_OPEN);

  GETNUMBERFIELDSINRECORD(in, RS.NFIELDS);
  RS.PEDIGREERECORD.assign(static_cast<std::size_t>(RS.NFIELDS) + 1, std::string(LENID, ' '));
  RS.IDBUF.assign(LENID, ' ');
  PedigreeReader reader(RS, in);

  // First pass: the number of records sizes the pedigree tables.
  reader.start_pass();
  while (reader.next()) {
  }
  RS.NREC = reader.n;
  rec::write_free(log, {" Number of individuals with a record in the pedigree file: ", RS.NREC});

  // One tenth of headroom for parents without a record, computed in single precision.
  RS.MAXANIM = static_cast<std::int32_t>(static_cast<float>(RS.NREC) * 1.1f);
  RS.PED.create(RS.MAXANIM);
  RS.IPED.create(RS.MAXANIM);

  // Second pass: every individual with a record gets its code, duplicates keep the first.
  rec::write_free(rec::console(), {" Reading & storing individuals from pedigree ..."});
  reader.start_pass();
  while (reader.next()) {
    reader.field_to_idbuf(RS.INS.FIELDANIM, "FIELDANIM");
    bool is_new = false;
    ADD_TABLECHAR_T(RS.IDTABLE, RS.IDBUF, nullptr, &is_new);
    if (!is_new) {
      rec::write_free(log, {" Duplicate ID in pedigree file. Check ", rec::trim_right(RS.IDBUF),
                            " in record ", reader.n});
      --RS.NREC;
    }
  }

  // Third pass: real parents are coded, those without a record after every individual.
  rec::write_free(rec::console(), {" Reading & storing parents from pedigree ..."});
  RS.NPARNOREC = 0;
  reader.start_pass();
  bool setting_checked = false;
  while (reader.next()) {
    reader.field_to_idbuf(RS.INS.FIELDANIM, "FIELDANIM");
    std::int32_t i = 0;
    ADD_TABLECHAR_T(RS.IDTABLE, RS.IDBUF, &i, nullptr);

    reader.field_to_idbuf(RS.INS.FIELDSIRE, "FIELDSIRE");
    if (!setting_checked) {
      if (const std::string fault = unknown_parent_setting_fault(RS.INS); !fault.empty()) {
        rec::fail(rec::EXIT_INPUT_CONTENT,
                  in.name() + ": record " + std::to_string(reader.n) + ": " + fault);
      }
      setting_checked = true;
    }
    code_parent(RS, reader, i, 1, " Sire ID not in pedigree file. Check ");

    reader.field_to_idbuf(RS.INS.FIELDDAM, "FIELDDAM");
    code_parent(RS, reader, i, 2, " Dam ID not in pedigree file. Check ");
  }

  RS.NANIM = RS.NREC + RS.NPARNOREC;
  rec::write_free(log,
                  {" Number of parents without a record in the pedigree file: ", RS.NPARNOREC});
  rec::write_free(log, {" New number of individuals in pedigree: ", RS.NANIM});
  in.close();

  if (RS.NANIM > RS.MAXANIM) {
    throw PEDIGREE_ROWS_EXCEEDED(
        std::string(rec::trim(RS.INS.PEDFILE)) + ": " + std::to_string(RS.NANIM) +
        " individuals coded but the pedigree tables hold " + std::to_string(RS.MAXANIM) +
        " rows: " + std::to_string(RS.NPARNOREC) +
        " parents without a record exceed the headroom for " + std::to_string(reader.n) +
        " records");
  }
}
