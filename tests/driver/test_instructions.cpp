// The instruction file: settings and exit status for a table of files, the console echo, and
// the log header.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/instructions.hpp"
#include "records/error.hpp"
#include "records/streams.hpp"
#include "records/text.hpp"
#include "support/files.hpp"
#include "support/valid_job.hpp"

namespace {

using support::read_file;
using support::temp_path;
using support::write_file;

// The outcome of READINSTRUCTIONS on one instruction file.
struct Outcome {
  // Stays 0, with an empty message, when READINSTRUCTIONS returns normally.
  int status = 0;       // 0, or the status of the RunError
  std::string message;  // the error report
  std::string console;  // everything written on the console
  // Copied after a failure too, when it holds whatever was set before the error.
  INSTRUCTIONS_T ins;
};

// Runs READINSTRUCTIONS on a file holding `text`, with the console captured in a file.
Outcome run_instructions(const std::string& text) {
  const std::string path = temp_path("job.txt");
  const std::string con = temp_path("console.txt");
  write_file(path, text);
  Outcome out;
  RUNSTATE_T RS;
  // The setting is 100 characters wide, so a temporary path longer than that would be cut and the
  // file not found.
  RS.INSTRFILE = rec::fit(path, 100);
  // The echo is written while the lines are being read, so the console must be redirected before
  // the call.
  rec::console().open_replace(con);
  try {
    READINSTRUCTIONS(RS);
  } catch (const rec::RunError& e) {
    // A RunError is an expected outcome and is kept as data. Another kind of exception passes
    // through and fails the test.
    out.status = e.status();
    out.message = e.what();
  }
  // The file is closed before it is read back, so that the whole echo is in it. The console then
  // returns to standard output for the tests that follow.
  rec::console().close();
  rec::console().attach_stdout();
  // Closed on both paths, since a failure leaves READINSTRUCTIONS early and the next run uses the
  // same unit.
  rec::input_unit(rec::UNIT_INSTRUCTIONS).close();
  out.console = read_file(con);
  out.ins = RS.INS;
  return out;
}

// The valid job's ten instruction lines; line n (from 1) replaced where `with` gives one.
std::string ten_lines(const std::vector<std::pair<int, std::string>>& with = {}) {
  return support::job_text(with);
}

// Names are held padded with blanks to 100 characters, and string comparison counts those blanks,
// so expected names need the same padding.
std::string F100(const std::string& s) {
  return rec::fit(s, 100);
}

struct Case {
  const char* name;
  std::string file;
  int status;
  // Called when the run was expected to succeed and did; cases that expect a failure leave it
  // null.
  std::function<void(const INSTRUCTIONS_T&)> check;
};

TEST(ReadInstructions, TableOfFiles) {
  // Five characters and 194 blanks make 199, so the "b" is character 200 and "c.txt" lies beyond
  // the cut. The case that uses this expects the second name to be just "b".
  const std::string longrec7 = std::string("a.txt") + std::string(194, ' ') + "bc.txt !# x";
  const std::vector<Case> cases = {
      {"plain ten lines", ten_lines(), 0,
       [](const INSTRUCTIONS_T& I) {
         EXPECT_EQ(I.PEDFILE, F100("ped.txt"));
         EXPECT_EQ(I.FIELDANIM, 1);
         EXPECT_EQ(I.FIELDSIRE, 2);
         EXPECT_EQ(I.FIELDDAM, 3);
         EXPECT_EQ(I.GROUPFILE, F100("group.txt"));
         EXPECT_EQ(I.INDIVFILE, F100("indiv.txt"));
         // The keyword form leaves the file name blank and its field numbers at 0.
         EXPECT_TRUE(I.CALCINBR);
         EXPECT_EQ(I.INBRFILE, F100(""));
         EXPECT_EQ(I.FIELDINBRID, 0);
         EXPECT_EQ(I.BASEPOPTYPE, 1);
         EXPECT_EQ(I.UNKNOWNCODE, rec::fit("0", 25));
         EXPECT_EQ(I.AVRELFILE, F100("avrel.txt"));
         EXPECT_EQ(I.POPAVRELFILE, F100("popavrel.txt"));
         EXPECT_EQ(I.NQUANT, 2);
         EXPECT_EQ(I.LOGFILE, F100("run.log"));
         EXPECT_EQ(I.NGEN, 0);
       }},
      {"comment records before and between lines, CR LF ends",
       "!# one\r\n!# two\r\n!#three\r\nped.txt\r\n!# between\r\n1 2 3\r\ngroup.txt\r\nindiv.txt\r\n"
       "!calculate\r\nsingle 0\r\navrel.txt popavrel.txt\r\n5\r\nrun.log\r\n0\r\n",
       0,
       [](const INSTRUCTIONS_T& I) {
         // The carriage return is not part of the name, and comment records do not count as
         // instruction lines, even between two values.
         EXPECT_EQ(I.PEDFILE, F100("ped.txt"));
         EXPECT_EQ(I.FIELDDAM, 3);
         EXPECT_EQ(I.LOGFILE, F100("run.log"));
       }},
      {"comment after a value ends the line; a lone ! is text",
       ten_lines({{1, "ped.txt !# the pedigree"}, {3, "my group ! list"}, {8, "7!#x"}}), 0,
       [](const INSTRUCTIONS_T& I) {
         EXPECT_EQ(I.PEDFILE, F100("ped.txt"));
         // A "!" starts a comment just when "#" follows it directly, so this one stays in the
         // name.
         EXPECT_EQ(I.GROUPFILE, F100("my group ! list"));
         EXPECT_EQ(I.NQUANT, 7);
       }},
      {"whole-line names keep leading blanks and slashes",
       ten_lines({{1, "  data/ped file.txt"}, {9, "logs/run one.log"}}), 0,
       [](const INSTRUCTIONS_T& I) {
         EXPECT_EQ(I.PEDFILE, F100("  data/ped file.txt"));
         EXPECT_EQ(I.LOGFILE, F100("logs/run one.log"));
       }},
      {"blank record before line 2 shifts the lines: field numbers missing",
       "ped.txt\n\n1 2 3\ngroup.txt\n", 2, nullptr},
      {"blanks before !# give a blank instruction line", "ped.txt\n   !# none\n", 2, nullptr},
      {"line 2 with two values", ten_lines({{2, "1 2"}}), 2, nullptr},
      {"line 2 with a word", ten_lines({{2, "1 2 dam"}}), 2, nullptr},
      {"line 2 with commas and a surplus value", ten_lines({{2, "4,5,6,7"}}), 0,
       [](const INSTRUCTIONS_T& I) {
         // Commas separate values as blanks do, and the fourth value is ignored without an error.
         EXPECT_EQ(I.FIELDANIM, 4);
         EXPECT_EQ(I.FIELDSIRE, 5);
         EXPECT_EQ(I.FIELDDAM, 6);
       }},
      {"line 2 slash leaves the other fields 0", ten_lines({{2, "1 / 3"}}), 0,
       [](const INSTRUCTIONS_T& I) {
         // The slash ends the read successfully: the 3 behind it is not looked at, and the fields
         // without a value are 0 rather than missing.
         EXPECT_EQ(I.FIELDANIM, 1);
         EXPECT_EQ(I.FIELDSIRE, 0);
         EXPECT_EQ(I.FIELDDAM, 0);
       }},
      {"line 2 values need no range", ten_lines({{2, "0 -1 2"}}), 0,
       [](const INSTRUCTIONS_T& I) { EXPECT_EQ(I.FIELDSIRE, -1); }},
      {"keyword in mixed case", ten_lines({{5, "!CaLcUlAtE"}}), 0,
       [](const INSTRUCTIONS_T& I) { EXPECT_TRUE(I.CALCINBR); }},
      {"keyword with a comment after it", ten_lines({{5, "!calculate   !# compute them"}}), 0,
       [](const INSTRUCTIONS_T& I) { EXPECT_TRUE(I.CALCINBR); }},
      {"keyword with a blank before it is the file form", ten_lines({{5, " !calculate"}}), 2,
       nullptr},
      {"keyword with text after it is the file form", ten_lines({{5, "!calculate x"}}), 2, nullptr},
      {"inbreeding file form keeps the name's case", ten_lines({{5, "C:\\Data\\Inbr.txt 1 2"}}), 0,
       [](const INSTRUCTIONS_T& I) {
         EXPECT_FALSE(I.CALCINBR);
         // Case is ignored when looking for the keyword, but the name itself must keep it. A
         // backslash, unlike a slash, is an ordinary character.
         EXPECT_EQ(I.INBRFILE, F100("C:\\Data\\Inbr.txt"));
         EXPECT_EQ(I.FIELDINBRID, 1);
         EXPECT_EQ(I.FIELDINBR, 2);
       }},
      {"a slash ends an unquoted name and the read", ten_lines({{5, "data/inbr.txt 1 2"}}), 0,
       [](const INSTRUCTIONS_T& I) {
         EXPECT_FALSE(I.CALCINBR);
         // The read stops at the slash with "data" as the name, so the 1 and 2 are not reached and
         // both field numbers stay 0.
         EXPECT_EQ(I.INBRFILE, F100("data"));
         EXPECT_EQ(I.FIELDINBRID, 0);
         EXPECT_EQ(I.FIELDINBR, 0);
       }},
      {"inbreeding file without its field numbers", ten_lines({{5, "inbr.txt 1"}}), 2, nullptr},
      {"SINGLE in capitals", ten_lines({{6, "SINGLE 0"}}), 0,
       [](const INSTRUCTIONS_T& I) {
         // BASEPOPTYPE is 1 for single and 2 for multiple; a word that is neither leaves 0 and
         // raises no error.
         EXPECT_EQ(I.BASEPOPTYPE, 1);
         EXPECT_EQ(I.UNKNOWNCODE, rec::fit("0", 25));
       }},
      {"single with a long code", ten_lines({{6, "single UNKNOWN_PARENT_CODE_LONGER"}}), 0,
       [](const INSTRUCTIONS_T& I) { EXPECT_EQ(I.UNKNOWNCODE, "UNKNOWN_PARENT_CODE_LONGE"); }},
      {"single without a code", ten_lines({{6, "single"}}), 2, nullptr},
      {"singles is neither keyword", ten_lines({{6, "singles 0"}}), 0,
       [](const INSTRUCTIONS_T& I) { EXPECT_EQ(I.BASEPOPTYPE, 0); }},
      {"Multiple right", ten_lines({{6, "Multiple # right 1"}}), 0,
       [](const INSTRUCTIONS_T& I) {
         EXPECT_EQ(I.BASEPOPTYPE, 2);
         EXPECT_EQ(I.MARKER, "#");
         EXPECT_FALSE(I.MARKERLEFT);
         EXPECT_EQ(I.MARKERPOS, 1);
       }},
      {"any side other than left is right", ten_lines({{6, "multiple # middle 1"}}), 0,
       [](const INSTRUCTIONS_T& I) {
         EXPECT_EQ(I.BASEPOPTYPE, 2);
         EXPECT_FALSE(I.MARKERLEFT);
       }},
      {"leftmost is not left", ten_lines({{6, "multiple # leftmost 1"}}), 0,
       [](const INSTRUCTIONS_T& I) { EXPECT_FALSE(I.MARKERLEFT); }},
      {"multiplex is cut to multiple; LEFT in capitals; a long marker gives its first character",
       ten_lines({{6, "multiplex #? LEFT 2"}}), 0,
       [](const INSTRUCTIONS_T& I) {
         // The word is compared after a cut to eight characters: "multiplex" becomes "multiple",
         // while "singles" has seven and keeps its last letter, so it does not match.
         EXPECT_EQ(I.BASEPOPTYPE, 2);
         EXPECT_EQ(I.MARKER, "#");
         EXPECT_TRUE(I.MARKERLEFT);
         EXPECT_EQ(I.MARKERPOS, 2);
       }},
      {"multipl is neither keyword", ten_lines({{6, "multipl # left 2"}}), 0,
       [](const INSTRUCTIONS_T& I) {
         EXPECT_EQ(I.BASEPOPTYPE, 0);
         // After an unknown word the rest of the line is not used, so the 2 does not reach
         // MARKERPOS.
         EXPECT_EQ(I.MARKERPOS, 0);
       }},
      {"multiple without a position", ten_lines({{6, "multiple # left"}}), 2, nullptr},
      {"multiple with a bad position", ten_lines({{6, "multiple # left x"}}), 2, nullptr},
      {"blank sixth line", ten_lines({{6, ""}}), 2, nullptr},
      {"one result file only", ten_lines({{7, "avrel.txt"}}), 2, nullptr},
      {"quoted result names", ten_lines({{7, "'my results.txt' \"group, out.txt\""}}), 0,
       [](const INSTRUCTIONS_T& I) {
         // Quotes keep the blank in the first name and the comma in the second from ending the
         // value.
         EXPECT_EQ(I.AVRELFILE, F100("my results.txt"));
         EXPECT_EQ(I.POPAVRELFILE, F100("group, out.txt"));
       }},
      {"a record is cut to 200 characters", ten_lines({{7, longrec7}}), 0,
       [](const INSTRUCTIONS_T& I) {
         EXPECT_EQ(I.AVRELFILE, F100("a.txt"));
         EXPECT_EQ(I.POPAVRELFILE, F100("b"));
       }},
      {"quantiles not a number", ten_lines({{8, "four"}}), 2, nullptr},
      {"quantiles written as a real", ten_lines({{8, "4.9"}}), 0,
       [](const INSTRUCTIONS_T& I) { EXPECT_EQ(I.NQUANT, 4); }},
      {"line 10 abc", ten_lines({{10, "abc"}}), 0,
       [](const INSTRUCTIONS_T& I) { EXPECT_EQ(I.NGEN, 0); }},
      {"line 10 with blanks around", ten_lines({{10, "   3   "}}), 0,
       [](const INSTRUCTIONS_T& I) { EXPECT_EQ(I.NGEN, 3); }},
      {"line 10 a real", ten_lines({{10, "2.5"}}), 0,
       [](const INSTRUCTIONS_T& I) { EXPECT_EQ(I.NGEN, 2); }},
      {"line 10 negative", ten_lines({{10, "-1"}}), 0,
       [](const INSTRUCTIONS_T& I) { EXPECT_EQ(I.NGEN, -1); }},
      {"line 10 blank", ten_lines({{10, ""}}), 0,
       [](const INSTRUCTIONS_T& I) { EXPECT_EQ(I.NGEN, 0); }},
      {"nine lines", "ped.txt\n1 2 3\ng\ni\n!calculate\nsingle 0\na p\n5\nrun.log\n", 0,
       [](const INSTRUCTIONS_T& I) {
         EXPECT_EQ(I.LOGFILE, F100("run.log"));
         EXPECT_EQ(I.NGEN, 0);
       }},
      {"eight lines, the last without a line end",
       "ped.txt\n1 2 3\ng\ni\n!calculate\nsingle 0\na p\n5", 0,
       [](const INSTRUCTIONS_T& I) {
         // Eight lines are the least that succeed: the log name is then blank, while seven lines
         // fail for want of the quantiles. The last line counts even without a line end.
         EXPECT_EQ(I.NQUANT, 5);
         EXPECT_EQ(I.LOGFILE, F100(""));
       }},
      {"seven lines", "ped.txt\n1 2 3\ng\ni\n!calculate\nsingle 0\na p\n", 2, nullptr},
      {"empty file", "", 2, nullptr},
  };
  for (const Case& c : cases) {
    // Names the case in each failure report, since all cases share the same assertions.
    SCOPED_TRACE(c.name);
    const Outcome o = run_instructions(c.file);
    EXPECT_EQ(o.status, c.status) << o.message;
    // Settings are checked just when success was both expected and reached, so a wrong status is
    // not followed by a string of further mismatches.
    if (c.status == 0 && o.status == 0 && c.check) c.check(o.ins);
    // rfind with start position 0 can match nowhere but at the beginning, so it tests for a
    // prefix.
    if (c.status != 0) {
      // One line that names the file and the instruction line.
      EXPECT_EQ(o.message.rfind(temp_path("job.txt") + ": instruction line ", 0), 0u) << o.message;
      EXPECT_EQ(o.message.find('\n'), std::string::npos) << o.message;
    }
  }
}

TEST(ReadInstructions, ErrorReportsNameTheLineAndWhatIsWrong) {
  Outcome o = run_instructions("!# c\nped.txt\n1 2\n");
  EXPECT_NE(o.message.find("instruction line 2 (line 3 of the file): missing value"),
            std::string::npos)
      << o.message;
  // Without comment records the two counts agree.
  o = run_instructions(ten_lines({{8, "four"}}));
  EXPECT_NE(o.message.find("instruction line 8 (line 8 of the file): bad value"), std::string::npos)
      << o.message;
  // Instruction 8 has no line in the file to point at, so the report says so instead of giving a
  // number.
  o = run_instructions("ped.txt\n1 2 3\ng\ni\n!calculate\nsingle 0\na p\n");
  EXPECT_NE(o.message.find("instruction line 8 (past the end of the file): missing value"),
            std::string::npos)
      << o.message;
}

TEST(ReadInstructions, MissingOrBlankFile) {
  RUNSTATE_T RS;
  RS.INSTRFILE = rec::fit(temp_path("does-not-exist.txt"), 100);
  try {
    READINSTRUCTIONS(RS);
    // Reached when no error was thrown; without it the test would pass silently in that case.
    FAIL() << "no error";
  } catch (const rec::RunError& e) {
    EXPECT_EQ(e.status(), rec::EXIT_INSTRUCTIONS);
    EXPECT_NE(std::string(e.what()).find("does-not-exist.txt"), std::string::npos);
  }
  // A blank name is a separate failure from a file that cannot be opened: same status, but the
  // report gives the usage line.
  RS.INSTRFILE = rec::fit("", 100);
  try {
    READINSTRUCTIONS(RS);
    FAIL() << "no error";
  } catch (const rec::RunError& e) {
    EXPECT_EQ(e.status(), rec::EXIT_INSTRUCTIONS);
    EXPECT_NE(std::string(e.what()).find("usage: corvindalhempry INSTRUCTION_FILE"),
              std::string::npos);
  }
}

// The console echo of a whole file, at full field widths (a 100-character name wraps).
TEST(ReadInstructions, EchoOfTheFileForm) {
  const Outcome o =
      run_instructions(ten_lines({{5, "inbr.txt 1 2"}, {6, "multiple # LEFT 3   !# c"}}));
  ASSERT_EQ(o.status, 0) << o.message;
  // A record holds 80 characters: one leading blank and 79 of the name. The 21 left over go on a
  // second record, which is all blanks for a short name but must still be there.
  auto name = [&](const std::string& s) {
    // A 100-character name after its literal: a record of its first 79, then one of its last 21.
    return " " + rec::fit(s, 79) + "\r\n" + " " + std::string(21, ' ') + "\r\n";
  };
  // Pads on the left to 12 columns, so 3 becomes eleven blanks and "3". An int takes at most 11
  // characters, so the subtraction cannot go below zero.
  auto int12 = [](int v) {
    std::string s = std::to_string(v);
    return std::string(12 - s.size(), ' ') + s;
  };
  std::string want;
  want += "  pedigree file: \r\n" + name("ped.txt");
  want += "  field of individual in pedigree record: " + int12(1) + "\r\n";
  want += "  field of sire in pedigree record: " + int12(2) + "\r\n";
  want += "  field of dam in pedigree record: " + int12(3) + "\r\n";
  want += "  file with individuals in MK calculation (GROUP): \r\n" + name("group.txt");
  want +=
      "  file with individuals for which MK is calculated (INDIVIDUAL): \r\n" + name("indiv.txt");
  want += "  file with inbreeding coefficients: \r\n" + name("inbr.txt");
  // The label takes 72 characters and the number 12, which is more than 80, so the number moves to
  // its own record. The next label has 44 and keeps its number beside it.
  want += "  field number with individual ID in file with inbreeding coefficients: \r\n" +
          int12(1) + "\r\n";
  want += "  field number with inbreeding coefficient: " + int12(2) + "\r\n";
  want += " multiple # LEFT 3\r\n";
  want += "  unknown parents are from multiple base populations\r\n";
  want += "  ==> marker: #; position: character 3 from the left\r\n";
  want += "  file with mean kinship per individual: \r\n" + name("avrel.txt");
  want +=
      "  file with mean kinship per individual in breeding population: \r\n" + name("popavrel.txt");
  want += "  number of quantiles for presenting mean kinship: " + int12(2) + "\r\n";
  want += "  file with log: \r\n" + name("run.log");
  EXPECT_EQ(o.console, want);
}

TEST(ReadInstructions, EchoOfTheKeywordAndSingleForms) {
  const Outcome o = run_instructions(ten_lines({{6, "SINGLE 0"}}));
  ASSERT_EQ(o.status, 0) << o.message;
  const std::string lit =
      " all unknown parents are from a single large base population and are coded with ";
  // The split below rests on this length. After the leading blank, 79 characters fit in the record
  // and the 80th, a blank, starts the text of the next one, which is why "0" has two blanks before
  // it.
  ASSERT_EQ(lit.size(), 80u);
  const std::string want =
      std::string("  inbreeding coefficients will be calculated\r\n SINGLE 0\r\n ") +
      lit.substr(0, 79) + "\r\n" + "  0\r\n";
  EXPECT_NE(o.console.find(want), std::string::npos) << o.console;
}

// A failure on line 6 comes after the echo of the line itself; nothing of later lines.
TEST(ReadInstructions, EchoSoFarOnAFailure) {
  // The trailing blanks disappear from the echo, and the missing code is reported after the echo
  // is written.
  const Outcome o = run_instructions(ten_lines({{6, "single   "}}));
  EXPECT_EQ(o.status, rec::EXIT_INSTRUCTIONS);
  const std::string tail = "  inbreeding coefficients will be calculated\r\n single\r\n";
  // Stops the test here if the console is too short, because the unsigned subtraction in the next
  // statement would wrap around.
  ASSERT_GE(o.console.size(), tail.size());
  EXPECT_EQ(o.console.substr(o.console.size() - tail.size()), tail);
  // A blank sixth line echoes as a record of one blank.
  const Outcome b = run_instructions(ten_lines({{6, ""}}));
  EXPECT_EQ(b.console.substr(b.console.size() - 3), " \r\n");
}

TEST(MakeLower, AsciiLettersOnly) {
  // "@" and "[" are the neighbours of A and Z in ASCII, so they catch a range that is one too
  // wide; the byte C4 stands for characters outside ASCII.
  std::string s = "AbC-Z[@\xC4z";
  MAKELOWER(s);
  EXPECT_EQ(s, "abc-z[@\xC4z");
  std::string e;
  MAKELOWER(e);
  EXPECT_EQ(e, "");
}

TEST(GetLineInstructions, CommentsAndTheEnd) {
  const std::string path = temp_path("lines.txt");
  // The records cover a whole-line comment, a comment after text, a "!" and "#" that are apart,
  // and a comment mark across the 200-character limit.
  write_file(path, "!#c\nab!#cd\nx!y#z\n" + std::string(199, 'q') + "!#\n");
  rec::InStream in;
  ASSERT_TRUE(in.try_open_read(path));
  std::string LINEREAD;
  // The first call passes over the comment record and returns the second record, cut at its
  // comment and padded to 200.
  EXPECT_EQ(GETLINEINSTRUCTIONS(in, LINEREAD), rec::fit("ab", 200));
  EXPECT_EQ(GETLINEINSTRUCTIONS(in, LINEREAD), rec::fit("x!y#z", 200));
  // "!" at character 200 and "#" at 201: not a comment, the "#" is cut away.
  EXPECT_EQ(GETLINEINSTRUCTIONS(in, LINEREAD), std::string(199, 'q') + "!");
  // Past the end the result is a blank line, not an error, and a further call gives the same.
  EXPECT_EQ(GETLINEINSTRUCTIONS(in, LINEREAD), std::string(200, ' '));
  EXPECT_EQ(GETLINEINSTRUCTIONS(in, LINEREAD), std::string(200, ' '));
}

// ---- the log header ----

std::string header_of(const INSTRUCTIONS_T& ins) {
  const std::string path = temp_path("header.log");
  write_file(path, std::string(5000, 'o'));  // an old, longer log is replaced
  RUNSTATE_T RS;
  RS.INS = ins;
  RS.LOGUNIT = rec::UNIT_LOG;
  // WRITEHEADERLOGFILE writes to the unit named in RS, so the unit must be open before the call
  // and closed before the file is read back.
  rec::output_unit(RS.LOGUNIT).open_new_or_old(path);
  WRITEHEADERLOGFILE(RS);
  rec::output_unit(RS.LOGUNIT).close();
  return read_file(path);
}

// Same 12-column padding as in the echo test, needed here by several tests.
std::string int12(int v) {
  std::string s = std::to_string(v);
  return std::string(12 - s.size(), ' ') + s;
}

TEST(WriteHeaderLogFile, ComputedSingleAllGenerations) {
  // The settings are filled in by hand, so these tests do not depend on the reading of an
  // instruction file.
  INSTRUCTIONS_T I;
  I.PEDFILE = F100("ped.txt");
  I.FIELDANIM = 1;
  I.FIELDSIRE = 2;
  I.FIELDDAM = 3;
  I.GROUPFILE = F100("group.txt");
  I.INDIVFILE = F100("indiv.txt");
  I.CALCINBR = true;
  I.INBRFILE = F100("");
  I.BASEPOPTYPE = 1;
  I.UNKNOWNCODE = rec::fit("0", 25);
  I.AVRELFILE = F100("avrel.txt");
  I.POPAVRELFILE = F100("popavrel.txt");
  I.NQUANT = 4;
  I.LOGFILE = F100("run.log");
  // Zero selects the sentence about all generations in place of a number.
  I.NGEN = 0;
  const std::string lit =
      " all unknown parents are from a single large base population and are coded with ";
  // Names appear here without their padding and beside their labels, where the console echo gives
  // them 100 characters on records of their own.
  const std::string want =
      " \r\n"
      "    C O R V I N D A L H E M P R Y   Version 1.1 (April 2026) \r\n"
      " \r\n"
      "  === Summary of instructions read === \r\n"
      "  pedigree file: ped.txt\r\n"
      "  field of individual in pedigree record: " +
      int12(1) +
      "\r\n"
      "  field of sire in pedigree record: " +
      int12(2) +
      "\r\n"
      "  field of dam in pedigree record: " +
      int12(3) +
      "\r\n"
      "  file with individuals in MK calculation: group.txt\r\n"
      "  file with individuals for which MK is calculated: indiv.txt\r\n"
      "  inbreeding coefficients will be calculated\r\n" +
      " " + lit.substr(0, 79) +
      "\r\n  0\r\n"
      "  file with mean kinship per individual: avrel.txt\r\n"
      "  file with mean kinship per individual in breeding population: popavrel.txt\r\n"
      "  number of quantiles for presenting mean kinship: " +
      int12(4) +
      "\r\n"
      "  all generations of ancestors included in mean kinship\r\n"
      " \r\n"
      " \r\n";
  // Comparing the whole file also shows that none of the 5000 old characters is left behind the
  // new header.
  EXPECT_EQ(header_of(I), want);
}

TEST(WriteHeaderLogFile, FileFormMultipleNegativeGenerations) {
  INSTRUCTIONS_T I;
  // The label takes 17 characters, and 17 + 70 is over the 80 of a record, so the name goes to the
  // next one after a leading blank.
  I.PEDFILE = F100(std::string(70, 'p'));
  I.FIELDANIM = 1;
  I.FIELDSIRE = 2;
  I.FIELDDAM = 3;
  I.GROUPFILE = F100("g");
  I.INDIVFILE = F100("i");
  I.CALCINBR = false;
  I.INBRFILE = F100("inbr.txt");
  I.FIELDINBRID = 1;
  I.FIELDINBR = 2;
  I.BASEPOPTYPE = 2;
  I.MARKER = "#";
  I.MARKERLEFT = true;
  I.MARKERPOS = 12;
  I.AVRELFILE = F100("a");
  // 63 characters fit behind the short pedigree label but not behind this label of 64, so the
  // break depends on both lengths.
  I.POPAVRELFILE = F100(std::string(63, 'q'));
  // Negative values are printed as they stand; the header does no range check.
  I.NQUANT = -3;
  // A negative count takes the line with the number, not the sentence used for 0.
  I.NGEN = -2;
  const std::string got = header_of(I);
  const std::string want =
      "  pedigree file: \r\n " + std::string(70, 'p') +
      "\r\n"
      "  field of individual in pedigree record: " +
      int12(1) +
      "\r\n"
      "  field of sire in pedigree record: " +
      int12(2) +
      "\r\n"
      "  field of dam in pedigree record: " +
      int12(3) +
      "\r\n"
      "  file with individuals in MK calculation: g\r\n"
      "  file with individuals for which MK is calculated: i\r\n"
      "  file with inbreeding coefficients: inbr.txt\r\n"
      "  field number with individual ID in file with inbreeding coefficients: \r\n" +
      int12(1) +
      "\r\n"
      "  field number with inbreeding coefficient: " +
      int12(2) +
      "\r\n"
      "  unknown parents are from multiple base populations\r\n"
      "  ==> marker: #; position: character 12 from the left\r\n"
      "  file with mean kinship per individual: a\r\n"
      "  file with mean kinship per individual in breeding population: \r\n " +
      std::string(63, 'q') +
      "\r\n"
      "  number of quantiles for presenting mean kinship: " +
      int12(-3) +
      "\r\n"
      "  number of generations of ancestors included in mean kinship: " +
      int12(-2) +
      "\r\n"
      " \r\n \r\n";
  const std::string head = "  === Summary of instructions read === \r\n";
  // Needed before the next line: if the heading were absent, find would return npos and the sum
  // would wrap around. Starting after the heading leaves the title lines to the test above.
  ASSERT_NE(got.find(head), std::string::npos);
  EXPECT_EQ(got.substr(got.find(head) + head.size()), want);
}

TEST(WriteHeaderLogFile, NameThatStillFitsAndRightMarker) {
  INSTRUCTIONS_T I;
  // The longest name that stays on the label's record: 17 + 63 is exactly 80.
  I.PEDFILE = F100(std::string(63, 'p'));
  I.BASEPOPTYPE = 2;
  I.MARKER = "?";
  I.MARKERLEFT = false;
  I.MARKERPOS = 1;
  I.NGEN = 3;
  const std::string got = header_of(I);
  EXPECT_NE(got.find("  pedigree file: " + std::string(63, 'p') + "\r\n"), std::string::npos);
  // The line end in front ties the match to the start of a record.
  EXPECT_NE(got.find("\r\n  ==> marker: ?; position: character 1 from the right\r\n"),
            std::string::npos);
  EXPECT_NE(got.find("  number of generations of ancestors included in mean kinship: " + int12(3) +
                     "\r\n"),
            std::string::npos);
}

}  // namespace
