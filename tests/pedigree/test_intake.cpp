// Pedigree file intake: codes, PED, counts, log and console lines, and the ends of the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pedigree/intake.hpp"
#include "phase_workdir.hpp"
#include "records/freeformat.hpp"
#include "records/text.hpp"

namespace {

using support::write_file;

using phase_test::console_of;
using phase_test::run_error;
using V = std::vector<std::string>;

// The record of a free-format write of a literal (with its own leading blank) and an integer
// that fit on one record.
std::string counted(const std::string& literal, int n) {
  std::string num = std::to_string(n);
  return " " + literal + std::string(12 - num.size(), ' ') + num;
}

class PedigreeIntake : public phase_test::PhaseWorkdir {
 protected:
  void SetUp() override {
    PhaseWorkdir::SetUp();
    RS.INS.PEDFILE = "ped.txt";
    RS.INS.FIELDANIM = 1;
    RS.INS.FIELDSIRE = 2;
    RS.INS.FIELDDAM = 3;
    RS.INS.BASEPOPTYPE = 1;
    RS.INS.UNKNOWNCODE = "0";
  }
  // Reads `bytes` as the pedigree file; returns the console output.
  std::string read(const std::string& bytes) {
    write_file("ped.txt", bytes);
    return console_of([&] { READ_PEDIGREE_FILE(RS); });
  }
  std::int32_t code(const std::string& id) const { return GETINDEX_TABLECHAR_T(RS.IDTABLE, id); }
  void expect_counts(std::int32_t nrec, std::int32_t nparnorec, std::int32_t nanim,
                     std::int32_t maxanim) const {
    EXPECT_EQ(RS.NREC, nrec);
    EXPECT_EQ(RS.NPARNOREC, nparnorec);
    EXPECT_EQ(RS.NANIM, nanim);
    EXPECT_EQ(RS.MAXANIM, maxanim);
  }
  void expect_codes(const std::vector<std::pair<std::string, std::int32_t>>& codes) const {
    for (const auto& [id, c] : codes) EXPECT_EQ(code(id), c) << id;
  }
  // Reads a file of two records with one ID; the run must end at record 1 with a message that
  // names the setting, after `logged` log lines.
  void expect_content_error_at_record_1(const std::string& setting, std::size_t logged) {
    write_file("ped.txt", "A 0 0\nA 0 0\n");
    const rec::RunError e = run_error([&] { console_of([&] { READ_PEDIGREE_FILE(RS); }); });
    EXPECT_EQ(e.status(), rec::EXIT_INPUT_CONTENT);
    const std::string what = e.what();
    EXPECT_NE(what.find("ped.txt"), std::string::npos) << what;
    EXPECT_NE(what.find("record 1"), std::string::npos) << what;
    EXPECT_NE(what.find(setting), std::string::npos) << what;
    EXPECT_EQ(log_lines().size(), logged) << what;
  }
  // Starts the run state afresh, as for a new run.
  void restart() {
    TearDown();
    RS = RUNSTATE_T{};
    SetUp();
  }
};

// `prefix` followed by the number k.
std::string numbered(const char* prefix, int k) {
  std::string s(prefix);
  s += std::to_string(k);
  return s;
}

// `s` as a 25-character text.
std::string rec_fit(const std::string& s) {
  return rec::fit(s, 25);
}

TEST_F(PedigreeIntake, FourLineExample) {
  const std::string console = read("A 0 0\nB 0 0\nK A B\nA X 0\n");
  EXPECT_EQ(console,
            "  Reading & storing individuals from pedigree ...\r\n"
            "  Reading & storing parents from pedigree ...\r\n");
  EXPECT_EQ(RS.NFIELDS, 3);
  expect_counts(3, 1, 4, 4);
  expect_codes({{"A", 1}, {"B", 2}, {"K", 3}, {"X", 4}});
  EXPECT_EQ(RS.IDTABLE.FILLED, 4);
  ASSERT_EQ(RS.PED.rows, 4);
  EXPECT_EQ(RS.PED.cells, (std::vector<std::int32_t>{0, 0, 4, 0, 0, 0, 1, 2, 0, 0}));
  EXPECT_EQ(RS.IPED.rows, 4);
  EXPECT_EQ(log_lines(),
            (V{"  Number of individuals with a record in the pedigree file:            4",
               "  Duplicate ID in pedigree file. Check A in record            4",
               "  Sire ID not in pedigree file. Check X in record            4",
               "  Number of parents without a record in the pedigree file:            1",
               "  New number of individuals in pedigree:            4"}));
}

TEST_F(PedigreeIntake, DuplicatesAndParentsWithoutRecord) {
  // A's later records: a real parent replaces the stored one, an unknown one leaves it. D1 and
  // S3 have records after their offspring's; D2 and P have none (P named three times); the two
  // 26-character IDs agree in their first 25. The blank line is not a record.
  read(
      "A S1 D1\nS1 0 0\nA 0 D2\nB P P\nC P D1\nD1 0 0\n"
      "ABCDEFGHIJKLMNOPQRSTUVWXY1 0 0\nA S3 0\n\nS3 0 0\nABCDEFGHIJKLMNOPQRSTUVWXY2 0 0\n");
  expect_counts(7, 2, 9, 11);
  expect_codes({{"A", 1},
                {"S1", 2},
                {"D1", 5},
                {"ABCDEFGHIJKLMNOPQRSTUVWXY", 6},
                {"S3", 7},
                {"D2", 8},
                {"P", 9}});
  EXPECT_EQ(RS.PED(1, 1), 7);  // S3, the last real sire of A
  EXPECT_EQ(RS.PED(1, 2), 8);  // D2, the last real dam of A
  EXPECT_EQ(RS.PED(code("B"), 1), 9);
  EXPECT_EQ(RS.PED(code("B"), 2), 9);
  EXPECT_EQ(RS.PED(code("C"), 2), 5);
  for (std::int32_t r = 8; r <= 11; ++r) {
    EXPECT_EQ(RS.PED(r, 1), 0);
    EXPECT_EQ(RS.PED(r, 2), 0);
  }
  EXPECT_EQ(log_lines(),
            (V{counted(" Number of individuals with a record in the pedigree file: ", 10),
               "  Duplicate ID in pedigree file. Check A in record            3",
               "  Duplicate ID in pedigree file. Check A in record            8",
               "  Duplicate ID in pedigree file. Check ABCDEFGHIJKLMNOPQRSTUVWXY in record ",
               "          10", "  Dam ID not in pedigree file. Check D2 in record            3",
               "  Sire ID not in pedigree file. Check P in record            4",
               counted(" Number of parents without a record in the pedigree file: ", 2),
               counted(" New number of individuals in pedigree: ", 9)}));
}

TEST_F(PedigreeIntake, FieldsOfTheFirstLine) {
  struct Case {
    std::string first_line;
    std::int32_t fields;
  };
  const std::vector<Case> cases = {
      {"A,B,C,", 4},
      {"  A  B C", 3},
      {"A , B", 2},
      {"A\tB\tC", 3},
      {"A\t, ,\t B", 2},
      {"A B C   ", 3},
      {"A B\t", 3},
      {",A", 1},
      {"'A B' C", 3},
      {"A B C\r", 3},
      {"  ", 1},
      {"", 1},
      {"A" + std::string(998, ' ') + "B", 2},  // B is character 1000
      {"A" + std::string(999, ' ') + "B", 1},  // B is character 1001
  };
  for (const Case& c : cases) {
    write_file("first.txt", c.first_line + "\nsecond line\n");
    rec::InStream& in = rec::input_unit(rec::UNIT_INPUT);
    in.open_read("first.txt", rec::EXIT_INPUT_OPEN);
    std::int32_t n = -1;
    GETNUMBERFIELDSINRECORD(in, n);
    EXPECT_EQ(n, c.fields) << "first line [" << c.first_line << "]";
    std::string_view record;
    ASSERT_TRUE(in.next_record(record));  // rewound to the first line
    EXPECT_EQ(record, std::string_view(c.first_line)
                          .substr(0, c.first_line.size() - (c.first_line.ends_with('\r'))));
    in.close();
  }
  write_file("empty.txt", "");
  rec::InStream& in = rec::input_unit(rec::UNIT_INPUT);
  in.open_read("empty.txt", rec::EXIT_INPUT_OPEN);
  std::int32_t n = -1;
  GETNUMBERFIELDSINRECORD(in, n);
  EXPECT_EQ(n, 1);
}

TEST_F(PedigreeIntake, UnknownParents) {
  struct Case {
    std::int32_t basepoptype;
    std::string unknown_code;
    char marker;
    bool left;
    std::int32_t pos;
    std::string id;
    bool real;
  };
  const std::vector<Case> cases = {
      {1, "0", 0, false, 0, "0", false},
      {1, "0", 0, false, 0, "00", true},
      {1, "0", 0, false, 0, " 0", true},  // leading blanks matter
      {1, "0", 0, false, 0, "A", true},
      {1, "unknown", 0, false, 0, "unknown", false},
      {1, "unknown", 0, false, 0, "UNKNOWN", true},  // case matters
      {1, "", 0, false, 0, "", false},               // an all-blank code matches a blank ID
      {2, "", '#', false, 1, "GRP1#", false},
      {2, "", '#', false, 1, "#", false},
      {2, "", '#', false, 1, "#GRP1", true},
      {2, "", '#', true, 1, "#GRP1", false},
      {2, "", '#', true, 1, "GRP1#", true},
      {2, "", '#', true, 1, "  #A", false},  // leading blanks go to the end
      {2, "", '#', false, 2, "A#B", false},
      {2, "", '#', true, 3, "AB#C", false},
      {2, "", '#', true, 10, "AB", true},  // beyond the ID: a blank
      {2, "", '#', false, 25, "#ABCDEFGHIJKLMNOPQRSTUVWX", false},
      {2, "", '#', true, 25, "ABCDEFGHIJKLMNOPQRSTUVWX#", false},
      {2, "", '#', false, 25, "#ABC", true},
  };
  for (const Case& c : cases) {
    RS.INS.BASEPOPTYPE = c.basepoptype;
    RS.INS.UNKNOWNCODE = rec_fit(c.unknown_code);
    RS.INS.MARKER = std::string(1, c.marker);
    RS.INS.MARKERLEFT = c.left;
    RS.INS.MARKERPOS = c.pos;
    EXPECT_EQ(REALPARENT(RS, rec_fit(c.id)), c.real)
        << "type " << c.basepoptype << " id [" << c.id << "] left " << c.left << " pos " << c.pos;
  }
  // The working copy is the ID moved to the side that the position counts from.
  RS.INS.MARKERLEFT = false;
  REALPARENT(RS, rec_fit("  AB"));
  EXPECT_EQ(RS.GENGRANIM, std::string(23, ' ') + "AB");
  RS.INS.MARKERLEFT = true;
  REALPARENT(RS, rec_fit("  AB"));
  EXPECT_EQ(RS.GENGRANIM, "AB" + std::string(23, ' '));
}

TEST_F(PedigreeIntake, RowsFromTheRecordCount) {
  const std::vector<std::pair<int, int>> cases = {{0, 0},   {1, 1},   {5, 5},   {9, 9},
                                                  {10, 11}, {19, 20}, {20, 22}, {100, 110}};
  for (const auto& [records, rows] : cases) {
    restart();
    std::string file;
    for (int k = 1; k <= records; ++k) file += numbered("I", k) + " 0 0\n";
    read(file);
    EXPECT_EQ(RS.MAXANIM, rows) << records << " records";
    EXPECT_EQ(RS.PED.rows, rows);
    EXPECT_EQ(RS.IPED.rows, rows);
    EXPECT_EQ(RS.NANIM, records);
  }
}

TEST_F(PedigreeIntake, EmptyFile) {
  read("");
  EXPECT_EQ(RS.NFIELDS, 1);
  expect_counts(0, 0, 0, 0);
  EXPECT_EQ(log_lines(),
            (V{counted(" Number of individuals with a record in the pedigree file: ", 0),
               counted(" Number of parents without a record in the pedigree file: ", 0),
               counted(" New number of individuals in pedigree: ", 0)}));
}

TEST_F(PedigreeIntake, RecordsAcrossLines) {
  // Every line ends in a comma, so each record takes the next line's first value as its fourth
  // field and every second line is not a record of its own.
  read("A,0,0,\nB,0,0,\nC,A,0,\nD,0,0,\n");
  EXPECT_EQ(RS.NFIELDS, 4);
  EXPECT_EQ(RS.NREC, 2);
  EXPECT_EQ(code("A"), 1);
  EXPECT_EQ(code("C"), 2);
  EXPECT_LT(code("B"), 0);
  EXPECT_EQ(RS.PED(2, 1), 1);
}

TEST_F(PedigreeIntake, UnreadableRecordEndsEachPass) {
  // An unclosed quote at the end of the file cannot be read: the pass ends there quietly.
  read("A 0 0\nB A 0\n'C 0 0\nD 0 0\n");
  EXPECT_EQ(RS.NREC, 2);
  EXPECT_EQ(RS.NANIM, 2);
  EXPECT_LT(code("D"), 0);
}

TEST_F(PedigreeIntake, NullIdInTheFirstRecordEndsTheIndividualsPass) {
  // A null ID field keeps the value read before it, and the first record has none. Here the
  // parents pass would have found the B that the unreadable end of the individuals pass left, an
  // individual without a row of its own (which once wrote past the pedigree tables).
  write_file("ped.txt", ",S 0 0\nB\n'\n");
  const rec::RunError e = run_error([&] { console_of([&] { READ_PEDIGREE_FILE(RS); }); });
  EXPECT_EQ(e.status(), rec::EXIT_INPUT_CONTENT);
  EXPECT_EQ(std::string(e.what()),
            "ped.txt: record 1: the ID field (field 1) is null, and the first record has no value "
            "before it to keep");
}

TEST_F(PedigreeIntake, HeadroomForParentsWithoutRecord) {
  // 100 records without duplicates give 110 rows: 10 parents without a record fit, 11 do not.
  for (const int parents : {10, 11}) {
    restart();
    std::string file;
    for (int k = 1; k <= 100; ++k) {
      file += numbered("I", k) + numbered(" P", k % parents) + " 0\n";
    }
    write_file("ped.txt", file);
    if (parents == 10) {
      console_of([&] { READ_PEDIGREE_FILE(RS); });
      EXPECT_EQ(RS.NANIM, 110);
      EXPECT_EQ(RS.MAXANIM, 110);
      continue;
    }
    const rec::RunError e = run_error([&] { console_of([&] { READ_PEDIGREE_FILE(RS); }); });
    EXPECT_EQ(e.status(), rec::EXIT_TOO_MANY_ANIMALS);
    EXPECT_NE(std::string(e.what()).find("ped.txt"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("111"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("110"), std::string::npos) << e.what();
    // The error comes after every log line of the intake.
    const V log = log_lines();
    ASSERT_EQ(log.size(), 14u);
    EXPECT_EQ(log[12], counted(" Number of parents without a record in the pedigree file: ", 11));
    EXPECT_EQ(log[13], counted(" New number of individuals in pedigree: ", 111));
  }
}

TEST_F(PedigreeIntake, FieldNumberOutsideTheRecord) {
  struct Case {
    std::int32_t anim, sire, dam;
    const char* setting;
    std::size_t log_lines;  // written before the error
  };
  const std::vector<Case> cases = {
      {0, 2, 3, "FIELDANIM 0", 1},   {4, 2, 3, "FIELDANIM 4", 1}, {1, 4, 3, "FIELDSIRE 4", 2},
      {1, -1, 3, "FIELDSIRE -1", 2}, {1, 2, 9, "FIELDDAM 9", 2},
  };
  for (const Case& c : cases) {
    restart();
    RS.INS.FIELDANIM = c.anim;
    RS.INS.FIELDSIRE = c.sire;
    RS.INS.FIELDDAM = c.dam;
    // FIELDANIM fails after the record count, a parent field after the duplicate lines.
    expect_content_error_at_record_1(c.setting, c.log_lines);
  }
  // A file without records uses no field.
  restart();
  RS.INS.FIELDANIM = 7;
  RS.INS.FIELDDAM = 0;
  read("\n\n");
  EXPECT_EQ(RS.NANIM, 0);
}

TEST_F(PedigreeIntake, UnusableUnknownParentSetting) {
  struct Case {
    std::int32_t basepoptype, markerpos;
    const char* setting;
  };
  const std::vector<Case> cases = {
      {0, 1, "BASEPOPTYPE 0"}, {3, 1, "BASEPOPTYPE 3"}, {2, 0, "MARKERPOS 0"},
      {2, 26, "MARKERPOS 26"}, {2, -4, "MARKERPOS -4"},
  };
  for (const Case& c : cases) {
    restart();
    RS.INS.BASEPOPTYPE = c.basepoptype;
    RS.INS.MARKER = "#";
    RS.INS.MARKERPOS = c.markerpos;
    expect_content_error_at_record_1(c.setting, 2);  // after the count and the duplicate
  }
  // Marker positions 1 and 25 are usable.
  for (const std::int32_t pos : {1, 25}) {
    restart();
    RS.INS.BASEPOPTYPE = 2;
    RS.INS.MARKER = "#";
    RS.INS.MARKERPOS = pos;
    std::string file;
    for (int k = 1; k <= 10; ++k) file += numbered("I", k) + " 0 0\n";
    read(file);
    EXPECT_EQ(RS.NANIM, 11);  // "0" is a real parent here, without a record
    EXPECT_EQ(RS.PED(1, 1), 11);
  }
}

TEST_F(PedigreeIntake, MissingFile) {
  const rec::RunError e = run_error([&] { console_of([&] { READ_PEDIGREE_FILE(RS); }); });
  EXPECT_EQ(e.status(), rec::EXIT_INPUT_OPEN);
  EXPECT_NE(std::string(e.what()).find("ped.txt"), std::string::npos);
}

}  // namespace
