// The result files: byte-exact records, their order, and the order in which files replace.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kinship/resultfiles.hpp"
#include "records/error.hpp"
#include "records/text.hpp"
#include "support/files.hpp"

namespace {

namespace fs = std::filesystem;

// A run state of four individuals with IDs, results and lists, in a working folder of its own.
class ResultFiles : public testing::Test {
 protected:
  void SetUp() override {
    RS.IDTABLE = CONSTRUCTOR_TABLECHAR_T(25, 16);
    // Entry numbers in intake order; the ordered codes map to them through NEW2OLD.
    for (const char* id : {"DAM_7", "SIRE-A", "ABCDEFGHIJKLMNOPQRSTUVWXY", "x1"})
      ADD_TABLECHAR_T(RS.IDTABLE, rec::fit(id, 25));
    RS.NEW2OLD = {0, 2, 1, 4, 3};  // code 1 SIRE-A, 2 DAM_7, 3 x1, 4 the 25-character ID
    RS.NANIMTRUNC = 4;
    RS.F = {-1, 0, 0, 0.25, 0.03125};
    RS.NCG = {0, 0, 0, 1, 12};
    RS.ECG = {0, 0, 0, 1, 11.25};
    RS.INS.NQUANT = 3;
    RS.QUANTILES = {0, 0.2, 0.3, 0.45};
    // Group 3, 4, 3 sorted: (0.1, 2), (0.3, 1), (0.45, 3).
    RS.INCL_AV = {0, 3, 4, 3};
    RS.NG = 3;
    RS.POPAVREL.create(3, 2);
    const double rows[3][2] = {{0.1, 2}, {0.3, 1}, {0.45, 3}};
    for (int i = 1; i <= 3; ++i) {
      RS.POPAVREL(i, 1) = rows[i - 1][0];
      RS.POPAVREL(i, 2) = rows[i - 1][1];
    }
    RS.COMP_AV = {0, 4, 1, 4};
    RS.NC = 3;
    RS.AVREL.create(3, 3);
    RS.AVREL(1, 1) = 0.09375;
    RS.AVREL(2, 1) = 0.2;
    RS.AVREL(3, 1) = 0.09375;
    RS.INS.POPAVRELFILE = rec::fit("group_mk.txt", 100);
    RS.INS.AVRELFILE = rec::fit("indiv_mk.txt", 100);
  }

  support::WorkDir dir_{"results"};
  RUNSTATE_T RS;
};

TEST_F(ResultFiles, RecordsByteForByte) {
  WRITE_F(RS, 4);
  EXPECT_EQ(support::read_file("CDH_InbrCoef.txt"),
            "SIRE-A                     0.0000\r\n"
            "DAM_7                      0.0000\r\n"
            "x1                         0.2500\r\n"
            "ABCDEFGHIJKLMNOPQRSTUVWXY  0.0312\r\n");

  WRITE_POP_AV_REL(RS, RS.NG);
  EXPECT_EQ(support::read_file("group_mk.txt"),
            "ABCDEFGHIJKLMNOPQRSTUVWXY  0.1000 1 12  11.2\r\n"
            "x1                         0.3000 3 1   1.0\r\n"
            "x1                         0.4500 3 1   1.0\r\n");

  WRITE_AV_REL(RS, RS.NC);
  EXPECT_EQ(support::read_file("indiv_mk.txt"),
            "ABCDEFGHIJKLMNOPQRSTUVWXY  0.0938 1 12  11.2\r\n"
            "SIRE-A                     0.2000 2 0   0.0\r\n"
            "ABCDEFGHIJKLMNOPQRSTUVWXY  0.0938 1 12  11.2\r\n");
  EXPECT_EQ(rec::trim_right(RS.IDBUF), "ABCDEFGHIJKLMNOPQRSTUVWXY");
}

TEST_F(ResultFiles, CountZeroEmptiesAndSharedNamesKeepTheLastWriter) {
  support::write_file("indiv_mk.txt", "old contents\n");
  WRITE_AV_REL(RS, 0);
  EXPECT_EQ(support::read_file("indiv_mk.txt"), "");

  // Both result names the same and equal to the coefficient file: in the run's order only the
  // per-individual records remain.
  RS.INS.POPAVRELFILE = RS.INS.AVRELFILE = rec::fit("CDH_InbrCoef.txt", 100);
  WRITE_F(RS, 4);
  WRITE_POP_AV_REL(RS, RS.NG);
  WRITE_AV_REL(RS, 1);
  EXPECT_EQ(support::read_file("CDH_InbrCoef.txt"),
            "ABCDEFGHIJKLMNOPQRSTUVWXY  0.0938 1 12  11.2\r\n");
}

TEST_F(ResultFiles, UncreatableFileIsAnOutputError) {
  fs::create_directory("group_mk.txt");
  try {
    WRITE_POP_AV_REL(RS, RS.NG);
    FAIL() << "no error";
  } catch (const rec::RunError& e) {
    EXPECT_EQ(e.status(), rec::EXIT_OUTPUT);
    EXPECT_NE(std::string(e.what()).find("group_mk.txt"), std::string::npos);
  }
}

}  // namespace
