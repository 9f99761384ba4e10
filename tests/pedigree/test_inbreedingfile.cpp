// Inbreeding coefficients read from a file: lookups, the last record winning, removed
// individuals, unreadable coefficients and field numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pedigree/inbreedingfile.hpp"
#include "phase_workdir.hpp"

namespace {

using support::write_file;

using phase_test::run_error;
using V = std::vector<std::string>;

const std::string kNotInPedigree =
    "  Individual in inbreeding file does not exist in pedigree. Check ";

// The pedigree of the example: ID-table entries A1 1, B7 2, C3 3, X4 4; the truncation kept
// A1, B7 and C3 as codes 3, 1, 2 and removed X4.
class InbreedingFile : public phase_test::PhaseWorkdir {
 protected:
  void SetUp() override {
    PhaseWorkdir::SetUp();
    add_ids({"A1", "B7", "C3", "X4"});
    RS.OLD2NEW = {0, 3, 1, 2, 0};
    RS.NANIMTRUNC = 3;
    RS.F.assign(4, 9.0);  // as the driver leaves it: created, not set
    RS.INS.INBRFILE = "inbr.txt";
    RS.INS.FIELDINBRID = 1;
    RS.INS.FIELDINBR = 2;
  }
  void read(const std::string& bytes) {
    write_file("inbr.txt", bytes);
    READ_INBREEDING_FILE(RS);
  }
};

TEST_F(InbreedingFile, Example) {
  read("A1 0.125\nQ5 0.2\nX4 0.03\nA1 0.25\n");
  EXPECT_EQ(RS.F, (std::vector<double>{0.0, 0.0, 0.0, 0.25}));
  EXPECT_EQ(log_lines(), V{kNotInPedigree + "Q5"});
}

// The values read across records and kept from the record before, for field numbers up to the
// largest: the values other than the ID and the coefficient are stepped over, not stored.
TEST_F(InbreedingFile, FieldNumbersAcrossRecords) {
  struct Case {
    std::int32_t id_field, f_field;
    std::string file;
    std::vector<double> F;  // by code: B7, C3, A1
    V log;
  };
  const std::int32_t kLast = 2147483647;
  const std::vector<Case> cases = {
      // Four values a read, taken from the next record where one runs short.
      {1, 4, "A1 x y\n0.5\nB7 a\nb 0.25\nC3\n", {0.0, 0.25, 0.0, 0.5}, {}},
      {3, 1, "0.125 - C3 extra\n0.5 -\nA1\n", {0.0, 0.0, 0.125, 0.5}, {}},
      // A slash or a null value leaves the coefficient of the record before.
      {1, 3, "A1 x 0.5\nB7 x /\nC3,,,\n", {0.0, 0.5, 0.5, 0.5}, {}},
      // The last field of all: the first read runs to the end of the file.
      {1, kLast, "A1 0.5\nB7 0.25\n", {0.0, 0.0, 0.0, 0.0}, {}},
      {kLast, kLast, "A1 0.5\n", {0.0, 0.0, 0.0, 0.0}, {}},
      {100000000, 2, "Q5 0.5\n", {0.0, 0.0, 0.0, 0.0}, {}},
      // A repeat count reaches it: ID and coefficient of the one record.
      {1, kLast, "B7 2147483645*x 0.5\n", {0.0, 0.5, 0.0, 0.0}, {}},
      {kLast - 1, 1, "Q5 2147483645*x\n", {0.0, 0.0, 0.0, 0.0}, {kNotInPedigree + "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    RS.INS.FIELDINBRID = c.id_field;
    RS.INS.FIELDINBR = c.f_field;
    read(c.file);
    EXPECT_EQ(RS.F, c.F);
    EXPECT_EQ(log_lines(), c.log);
  }
}

TEST_F(InbreedingFile, RecordForms) {
  // The coefficient first; forms of reals; a coefficient of 27 characters cut to 25; extra
  // values ignored; the same unknown ID twice, the second too long for the message's record.
  RS.INS.FIELDINBRID = 2;
  RS.INS.FIELDINBR = 1;
  read(
      "6.25E-2 B7 extra\n"
      ".5,C3\n"
      "0.1250000000000000000000009 A1\n"
      "x Q5\n"
      "1 Q5\n"
      "0 LONGERTHANFOURTEEN\n");
  EXPECT_EQ(RS.F, (std::vector<double>{0.0, 0.0625, 0.5, 0.125}));
  EXPECT_EQ(log_lines(), (V{kNotInPedigree + "Q5", kNotInPedigree + "Q5", kNotInPedigree,
                            " LONGERTHANFOURTEEN"}));
}

TEST_F(InbreedingFile, EmptyFileAndShortLastRecord) {
  read("");
  EXPECT_EQ(RS.F, (std::vector<double>(4, 0.0)));
  // The last record lacks its coefficient: the read meets the end of the file.
  read("B7 0.5\nA1\n");
  EXPECT_EQ(RS.F, (std::vector<double>{0.0, 0.5, 0.0, 0.0}));
  EXPECT_TRUE(log_lines().empty());
}

TEST_F(InbreedingFile, UnreadableCoefficient) {
  struct Case {
    std::string file;
    std::string in_message;
  };
  // An individual of the pedigree, also one removed by the truncation, needs a number.
  const std::vector<Case> cases = {
      {"A1 0.1\nB7 abc\n", "record 2"},
      {"X4 0.1.2\n", "record 1"},
      {"C3 'quoted'\n", "record 1"},
  };
  for (const Case& c : cases) {
    const rec::RunError e = run_error([&] { read(c.file); });
    EXPECT_EQ(e.status(), rec::EXIT_INPUT_CONTENT);
    const std::string what = e.what();
    EXPECT_NE(what.find("inbr.txt"), std::string::npos) << what;
    EXPECT_NE(what.find(c.in_message), std::string::npos) << what;
  }
}

TEST_F(InbreedingFile, FieldNumbersFromOne) {
  struct Case {
    std::int32_t id_field, f_field;
    std::string setting;
  };
  const std::vector<Case> cases = {{0, 2, "FIELDINBRID 0"},
                                   {1, 0, "FIELDINBR 0"},
                                   {-3, -3, "FIELDINBRID -3"},
                                   {2, -1, "FIELDINBR -1"}};
  write_file("inbr.txt", "A1 0.5\n");
  for (const Case& c : cases) {
    RS.INS.FIELDINBRID = c.id_field;
    RS.INS.FIELDINBR = c.f_field;
    const rec::RunError e = run_error([&] { READ_INBREEDING_FILE(RS); });
    EXPECT_EQ(e.status(), rec::EXIT_INPUT_CONTENT);
    const std::string what = e.what();
    EXPECT_NE(what.find("inbr.txt"), std::string::npos) << what;
    EXPECT_NE(what.find(c.setting), std::string::npos) << what;
  }
}

TEST_F(InbreedingFile, MissingFile) {
  const rec::RunError e = run_error([&] { READ_INBREEDING_FILE(RS); });
  EXPECT_EQ(e.status(), rec::EXIT_INPUT_OPEN);
  EXPECT_NE(std::string(e.what()).find("inbr.txt"), std::string::npos);
}

}  // namespace
