// Pedigree file intake: a counting pass, a pass that codes every individual with a record, and
// a pass that codes the real parents and fills PED.
#include "pedigree/intake.hpp"

#include <string>
#include <string_view>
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

// One field of a record read ahead: its text as read and its key made ready for IDTABLE.
struct AheadField {
  std::string text;  // 25 characters; empty when the field is outside the record
  PreparedTextKey key;
  bool ready = false;  // `key` holds `text`; a parent that is plainly unknown is not prepared
};

// A record read ahead of its table operations: its number in the pass and the fields that the
// pass codes (the individual, or the individual, its sire and its dam).
struct AheadRecord {
  std::int32_t n = 0;
  AheadField field[3];
};

// The read-ahead: a record's keys are prepared and their first slots prefetched when it is
// read; from kStepLag records later on, each read takes the fetching of their walks one step
// further; the record's operations run kDepth records after its read. A record of parsing
// covers the latency of each step; more records in flight would ask the memory system for
// more lines at once than it can fetch.
constexpr std::size_t kDepth = 8;
constexpr std::size_t kStepLag = 2;
constexpr std::size_t kRing = 16;  // more than kDepth: the record handed out stays valid
static_assert(kRing > kDepth && kStepLag < kDepth);

// The record reader of the three passes: one item per field of PEDIGREERECORD, built once.
// Reads records ahead of the table operations; every read is the one the pass would make, in
// the same order, so that the records and PEDIGREERECORD are as if each record were handled as
// soon as it is read.
struct PedigreeReader {
  RUNSTATE_T& RS;
  rec::InStream& in;
  std::vector<rec::Item> items;
  std::int32_t n = 0;  // records read in the current pass
  bool ended = false;  // a read of the current pass did not succeed
  std::vector<AheadRecord> ring = std::vector<AheadRecord>(kRing);
  std::size_t first = 0;   // the next record to hand out
  std::size_t queued = 0;  // records read and not yet handed out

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
    ended = false;
    first = queued = 0;
  }
  // Reads the next record into PEDIGREERECORD; false ends the pass (end of file or a bad record).
  bool next() {
    if (ended) return false;
    if (!rec::read_free(in, items).ok()) {
      ended = true;
      return false;
    }
    ++n;
    return true;
  }
  // The next record of the pass with the fields `fields[0..count-1]` (field 0 the individual,
  // the others parents), or nullptr at the end of the pass; valid until the next call. Reads
  // ahead as the read-ahead above says.
  AheadRecord* next_ahead(const std::int32_t* fields, int count) {
    while (queued < kDepth && next()) {
      read_fields(ring[(first + queued) % kRing], fields, count);
      ++queued;
      for (std::size_t j = 0; j + kStepLag < queued; ++j) step_walks(ring[(first + j) % kRing]);
    }
    if (queued == 0) return nullptr;
    AheadRecord* r = &ring[first];
    first = (first + 1) % kRing;
    --queued;
    return r;
  }
  // Keeps the fields of the record just read, each key prepared and its first slot prefetched.
  void read_fields(AheadRecord& r, const std::int32_t* fields, int count) {
    const std::int32_t width = RS.IDTABLE.STORED.width();
    r.n = n;
    for (int k = 0; k < count; ++k) {
      AheadField& f = r.field[k];
      f.ready = false;
      if (fields[k] < 1 || fields[k] > RS.NFIELDS) {
        f.text.clear();
        continue;
      }
      f.text = RS.PEDIGREERECORD[static_cast<std::size_t>(fields[k])];
      if (k > 0 && plainly_unknown(f.text)) continue;
      f.key.assign(f.text, width);
      f.ready = true;
      prefetch_walk(RS.IDTABLE, f.key);
    }
    for (int k = count; k < 3; ++k) r.field[k].ready = false;
  }
  // Takes the fetching of the walks of the record's keys one step further.
  void step_walks(AheadRecord& r) const {
    for (AheadField& f : r.field) {
      if (f.ready) prefetch_step(RS.IDTABLE, f.key);
    }
  }
  // True when the parent ID is the one code of every unknown parent (a test without effects;
  // REALPARENT still decides).
  bool plainly_unknown(std::string_view id) const {
    return RS.INS.BASEPOPTYPE == 1 && rec::trim_right(id) == rec::trim_right(RS.INS.UNKNOWNCODE);
  }
  // Copies field `field` (the setting `setting`) of record `r` into IDBUF; a field outside the
  // record ends the run.
  void field_to_idbuf(const AheadRecord& r, int k, std::int32_t field, const char* setting) {
    if (field < 1 || field > RS.NFIELDS) {
      rec::fail(rec::EXIT_INPUT_CONTENT, in.name() + ": record " + std::to_string(r.n) + ": " +
                                             setting + " " + std::to_string(field) +
                                             " is outside the " + std::to_string(RS.NFIELDS) +
                                             " field(s) of the pedigree records");
    }
    RS.IDBUF.assign(r.field[k].text);
  }
};

// Adds field k of record r (in IDBUF) to IDTABLE, with its prepared key when it has one.
void add_field(RUNSTATE_T& RS, AheadField& f, std::int32_t* KEYINDEX, bool* ISNEW) {
  if (!f.ready) {
    f.key.assign(f.text, RS.IDTABLE.STORED.width());
    f.ready = true;
  }
  ADD_TABLECHAR_T(RS.IDTABLE, f.key, KEYINDEX, ISNEW);
}

// Codes the parent in IDBUF (field `f` of record `r`) into PED(i, column) when it is real; a
// parent without a record is reported and counted at its first mention.
void code_parent(RUNSTATE_T& RS, AheadRecord& r, AheadField& f, std::int32_t i, int column,
                 const char* report) {
  if (!REALPARENT(RS, RS.IDBUF)) return;
  std::int32_t code = 0;
  bool is_new = false;
  add_field(RS, f, &code, &is_new);
  if (is_new) {
    rec::write_free(rec::output_unit(RS.LOGUNIT),
                    {report, rec::trim_right(RS.IDBUF), " in record ", r.n});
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
  const std::int32_t individual[1] = {RS.INS.FIELDANIM};
  while (AheadRecord* r = reader.next_ahead(individual, 1)) {
    reader.field_to_idbuf(*r, 0, RS.INS.FIELDANIM, "FIELDANIM");
    bool is_new = false;
    add_field(RS, r->field[0], nullptr, &is_new);
    if (!is_new) {
      rec::write_free(log, {" Duplicate ID in pedigree file. Check ", rec::trim_right(RS.IDBUF),
                            " in record ", r->n});
      --RS.NREC;
    }
  }

  // Third pass: real parents are coded, those without a record after every individual.
  rec::write_free(rec::console(), {" Reading & storing parents from pedigree ..."});
  RS.NPARNOREC = 0;
  reader.start_pass();
  bool setting_checked = false;
  const std::int32_t family[3] = {RS.INS.FIELDANIM, RS.INS.FIELDSIRE, RS.INS.FIELDDAM};
  while (AheadRecord* r = reader.next_ahead(family, 3)) {
    reader.field_to_idbuf(*r, 0, RS.INS.FIELDANIM, "FIELDANIM");
    std::int32_t i = 0;
    add_field(RS, r->field[0], &i, nullptr);

    reader.field_to_idbuf(*r, 1, RS.INS.FIELDSIRE, "FIELDSIRE");
    if (!setting_checked) {
      if (const std::string fault = unknown_parent_setting_fault(RS.INS); !fault.empty()) {
        rec::fail(rec::EXIT_INPUT_CONTENT,
                  in.name() + ": record " + std::to_string(r->n) + ": " + fault);
      }
      setting_checked = true;
    }
    code_parent(RS, *r, r->field[1], i, 1, " Sire ID not in pedigree file. Check ");

    reader.field_to_idbuf(*r, 2, RS.INS.FIELDDAM, "FIELDDAM");
    code_parent(RS, *r, r->field[2], i, 2, " Dam ID not in pedigree file. Check ");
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
