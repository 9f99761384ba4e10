// The instruction file: ten positional lines read into the settings, echoed on the console; and
// the log header that summarises them.
#include "driver/instructions.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "records/error.hpp"
#include "records/fixedformat.hpp"
#include "records/freeformat.hpp"
#include "records/text.hpp"

namespace {

constexpr std::size_t LENWORD = 8;  // keywords of the sixth line, and the marker side

// The instruction file being read and the position in it, for the error reports.
struct Reader {
  rec::InStream& in;
  std::string name;  // the file name as opened
  int line = 0;      // instruction line number, 1..10
  long record = 0;   // record of the file that gave the line; 0 past the end
  long seen = 0;     // records of the file read so far
};

// Ends the run on a missing or bad value of the current instruction line.
[[noreturn]] void bad_line(const Reader& r, std::string_view expected, const rec::ReadResult& res) {
  std::string where = r.name + ": instruction line " + std::to_string(r.line);
  where += r.record > 0 ? " (line " + std::to_string(r.record) + " of the file)"
                        : std::string(" (past the end of the file)");
  std::string what;
  if (res.status == rec::ReadStatus::End) {
    what = "missing value: expected " + std::string(expected);
  } else {
    what = "bad value: expected " + std::string(expected);
    if (!res.detail.empty()) what += " (" + res.detail + ")";
  }
  rec::fail(rec::EXIT_INSTRUCTIONS, where + ": " + what);
}

// A free-format read of the instruction line into `items`; any failure ends the run.
void read_values(const Reader& r, const std::string& INSTRLINE,
                 std::initializer_list<rec::Item> items, std::string_view expected) {
  const rec::ReadResult res = rec::read_free(INSTRLINE, items);
  if (!res.ok()) bad_line(r, expected, res);
}

// The next instruction line, with the position of its record noted for the error reports.
std::string next_line(Reader& r, std::string& LINEREAD) {
  ++r.line;
  std::string line = GETLINEINSTRUCTIONS(r.in, LINEREAD);
  // A record was read exactly when the count moved on.
  const long now = r.in.records_read();
  r.record = now > r.seen ? now : 0;
  r.seen = now;
  return line;
}

// The fixed-format marker record: marker, position and side of the "multiple" coding.
std::string marker_record(std::string_view MARKER, std::int32_t MARKERPOS, std::string_view side) {
  rec::Fixed f;
  f.text("  ==> marker: ")
      .text(MARKER)
      .text("; position: character ")
      .integer(MARKERPOS)
      .text(" from the ")
      .text(side);
  return f.str();
}

}  // namespace

void MAKELOWER(std::string& LINE) {
  for (char& c : LINE) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
}

std::string GETLINEINSTRUCTIONS(rec::InStream& in, std::string& LINEREAD) {
  for (;;) {
    if (!rec::read_line(in, LINEREAD, LENLINE)) return std::string(LENLINE, ' ');
    const std::size_t p = LINEREAD.find("!#");
    if (p == std::string::npos) return LINEREAD;
    if (p > 0) return rec::fit(std::string_view(LINEREAD).substr(0, p), LENLINE);
    // A record that begins with "!#" is a comment, not an instruction line.
  }
}

// Data contract: RS.INSTRFILE holds the path (LENFILE characters). Fills every field of RS.INS as
// the ten lines give them and writes the echo of each line on the console before the next line
// is read. A missing file or a missing or bad value on lines 2, 5 (file form), 6, 7 or 8 ends
// the run with EXIT_INSTRUCTIONS; line 10 without a readable integer gives NGEN 0.
void READINSTRUCTIONS(RUNSTATE_T& RS) {
  INSTRUCTIONS_T& I = RS.INS;
  rec::OutStream& con = rec::console();

  rec::InStream& in = rec::input_unit(rec::UNIT_INSTRUCTIONS);
  if (!in.try_open_read(RS.INSTRFILE)) {
    const std::string name(rec::trim(RS.INSTRFILE));
    if (name.empty()) {
      rec::fail(rec::EXIT_INSTRUCTIONS,
                "instruction file: the file name is blank (usage: corvindalhempry "
                "INSTRUCTION_FILE)");
    }
    rec::fail(rec::EXIT_INSTRUCTIONS, name + ": cannot open the instruction file");
  }
  Reader r{in, in.name()};

  // Text settings start blank at their widths: a slash or a null value leaves them so.
  I.PEDFILE.assign(LENFILE, ' ');
  I.GROUPFILE.assign(LENFILE, ' ');
  I.INDIVFILE.assign(LENFILE, ' ');
  I.INBRFILE.assign(LENFILE, ' ');
  I.UNKNOWNCODE.assign(LENID, ' ');
  I.MARKER.assign(1, ' ');
  I.AVRELFILE.assign(LENFILE, ' ');
  I.POPAVRELFILE.assign(LENFILE, ' ');
  I.LOGFILE.assign(LENFILE, ' ');

  std::string LINEREAD;
  std::string INSTRLINE;

  // Line 1: the pedigree file, taken whole.
  INSTRLINE = next_line(r, LINEREAD);
  I.PEDFILE = rec::fit(INSTRLINE, LENFILE);
  rec::write_free(con, {" pedigree file: ", I.PEDFILE});

  // Line 2: field numbers of individual, sire and dam.
  INSTRLINE = next_line(r, LINEREAD);
  read_values(r, INSTRLINE,
              {rec::Item::integer(I.FIELDANIM), rec::Item::integer(I.FIELDSIRE),
               rec::Item::integer(I.FIELDDAM)},
              "three field numbers (individual, sire, dam)");
  rec::write_free(con, {" field of individual in pedigree record: ", I.FIELDANIM});
  rec::write_free(con, {" field of sire in pedigree record: ", I.FIELDSIRE});
  rec::write_free(con, {" field of dam in pedigree record: ", I.FIELDDAM});

  // Lines 3 and 4: the group list and the individual list, taken whole.
  INSTRLINE = next_line(r, LINEREAD);
  I.GROUPFILE = rec::fit(INSTRLINE, LENFILE);
  rec::write_free(con, {" file with individuals in MK calculation (GROUP): ", I.GROUPFILE});
  INSTRLINE = next_line(r, LINEREAD);
  I.INDIVFILE = rec::fit(INSTRLINE, LENFILE);
  rec::write_free(
      con, {" file with individuals for which MK is calculated (INDIVIDUAL): ", I.INDIVFILE});

  // Line 5: the keyword "!calculate" in any case, or the inbreeding file and its two fields.
  INSTRLINE = next_line(r, LINEREAD);
  std::string lowered = INSTRLINE;
  MAKELOWER(lowered);
  if (rec::trim_right(lowered) == "!calculate") {
    I.INBRFILE.assign(LENFILE, ' ');
    I.CALCINBR = true;
    rec::write_free(con, {" inbreeding coefficients will be calculated"});
  } else {
    read_values(r, INSTRLINE,
                {rec::Item::text(I.INBRFILE, LENFILE), rec::Item::integer(I.FIELDINBRID),
                 rec::Item::integer(I.FIELDINBR)},
                "\"!calculate\", or the inbreeding file name and two field numbers (ID, "
                "coefficient)");
    I.CALCINBR = false;
    rec::write_free(con, {" file with inbreeding coefficients: ", I.INBRFILE});
    rec::write_free(con, {" field number with individual ID in file with inbreeding coefficients: ",
                          I.FIELDINBRID});
    rec::write_free(con, {" field number with inbreeding coefficient: ", I.FIELDINBR});
  }

  // Line 6: "single" and the unknown-parent code, or "multiple", marker, side and position.
  INSTRLINE = next_line(r, LINEREAD);
  rec::write_free(con, {rec::trim_right(INSTRLINE)});
  std::string BASEPOP(LENWORD, ' ');
  read_values(r, INSTRLINE, {rec::Item::text(BASEPOP, LENWORD)},
              "\"single\" or \"multiple\" and the unknown-parent coding");
  MAKELOWER(BASEPOP);
  const std::string_view word = rec::trim_right(BASEPOP);
  if (word == "single") {
    read_values(r, INSTRLINE,
                {rec::Item::text(BASEPOP, LENWORD), rec::Item::text(I.UNKNOWNCODE, LENID)},
                "\"single\" and the code of unknown parents");
    I.BASEPOPTYPE = 1;
    rec::write_free(con, {" all unknown parents are from a single large base population and are "
                          "coded with ",
                          rec::trim_right(I.UNKNOWNCODE)});
  } else if (word == "multiple") {
    std::string MARKERSIDE(LENWORD, ' ');
    read_values(r, INSTRLINE,
                {rec::Item::text(BASEPOP, LENWORD), rec::Item::text(I.MARKER, 1),
                 rec::Item::text(MARKERSIDE, LENWORD), rec::Item::integer(I.MARKERPOS)},
                "\"multiple\", the marker character, the side (left or right) and the marker "
                "position");
    MAKELOWER(MARKERSIDE);
    I.MARKERLEFT = rec::trim_right(MARKERSIDE) == "left";
    if (!I.MARKERLEFT) MARKERSIDE = rec::fit("right", LENWORD);
    I.BASEPOPTYPE = 2;
    rec::write_free(con, {" unknown parents are from multiple base populations"});
    con.write_record(marker_record(I.MARKER, I.MARKERPOS, rec::trim_right(MARKERSIDE)));
  }

  // Line 7: the two result files.
  INSTRLINE = next_line(r, LINEREAD);
  read_values(r, INSTRLINE,
              {rec::Item::text(I.AVRELFILE, LENFILE), rec::Item::text(I.POPAVRELFILE, LENFILE)},
              "two result file names (per individual, per group member)");
  rec::write_free(con, {" file with mean kinship per individual: ", I.AVRELFILE});
  rec::write_free(
      con, {" file with mean kinship per individual in breeding population: ", I.POPAVRELFILE});

  // Line 8: the number of quantile classes.
  INSTRLINE = next_line(r, LINEREAD);
  read_values(r, INSTRLINE, {rec::Item::integer(I.NQUANT)}, "the number of quantile classes");
  rec::write_free(con, {" number of quantiles for presenting mean kinship: ", I.NQUANT});

  // Line 9: the log file, taken whole.
  INSTRLINE = next_line(r, LINEREAD);
  I.LOGFILE = rec::fit(INSTRLINE, LENFILE);
  rec::write_free(con, {" file with log: ", I.LOGFILE});

  // Line 10: generations of ancestors kept; no readable integer keeps them all.
  INSTRLINE = next_line(r, LINEREAD);
  if (!rec::read_free(INSTRLINE, {rec::Item::integer(I.NGEN)}).ok()) I.NGEN = 0;

  in.close();
}

// Data contract: the log is open on RS.LOGUNIT and RS.INS is filled. Writes the banner and the
// summary of the instructions, file names without their trailing blanks, ending in two blank
// records.
void WRITEHEADERLOGFILE(RUNSTATE_T& RS) {
  const INSTRUCTIONS_T& I = RS.INS;
  rec::OutStream& log = rec::output_unit(RS.LOGUNIT);
  using rec::trim_right;

  rec::write_free(log, {});
  rec::write_free(log, {"   C O R V I N D A L H E M P R Y   Version 1.1 (April 2026) "});
  rec::write_free(log, {});
  rec::write_free(log, {" === Summary of instructions read === "});
  rec::write_free(log, {" pedigree file: ", trim_right(I.PEDFILE)});
  rec::write_free(log, {" field of individual in pedigree record: ", I.FIELDANIM});
  rec::write_free(log, {" field of sire in pedigree record: ", I.FIELDSIRE});
  rec::write_free(log, {" field of dam in pedigree record: ", I.FIELDDAM});
  rec::write_free(log, {" file with individuals in MK calculation: ", trim_right(I.GROUPFILE)});
  rec::write_free(log,
                  {" file with individuals for which MK is calculated: ", trim_right(I.INDIVFILE)});
  if (I.CALCINBR) {
    rec::write_free(log, {" inbreeding coefficients will be calculated"});
  } else {
    rec::write_free(log, {" file with inbreeding coefficients: ", trim_right(I.INBRFILE)});
    rec::write_free(log, {" field number with individual ID in file with inbreeding coefficients: ",
                          I.FIELDINBRID});
    rec::write_free(log, {" field number with inbreeding coefficient: ", I.FIELDINBR});
  }
  if (I.BASEPOPTYPE == 1) {
    rec::write_free(log, {" all unknown parents are from a single large base population and are "
                          "coded with ",
                          trim_right(I.UNKNOWNCODE)});
  } else {
    // Also for a sixth line with neither keyword: the marker settings then show as never set
    // (a blank marker at position 0 from the right); the pedigree intake refuses that run.
    rec::write_free(log, {" unknown parents are from multiple base populations"});
    log.write_record(marker_record(I.MARKER, I.MARKERPOS, I.MARKERLEFT ? "left" : "right"));
  }
  rec::write_free(log, {" file with mean kinship per individual: ", trim_right(I.AVRELFILE)});
  rec::write_free(log, {" file with mean kinship per individual in breeding population: ",
                        trim_right(I.POPAVRELFILE)});
  rec::write_free(log, {" number of quantiles for presenting mean kinship: ", I.NQUANT});
  if (I.NGEN == 0) {
    rec::write_free(log, {" all generations of ancestors included in mean kinship"});
  } else {
    rec::write_free(log,
                    {" number of generations of ancestors included in mean kinship: ", I.NGEN});
  }
  rec::write_free(log, {});
  rec::write_free(log, {});
}
