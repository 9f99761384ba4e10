// The group list and the individual list: counts, lookups, console messages and the group checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pedigree/lists.hpp"
#include "phase_workdir.hpp"

namespace {

using support::write_file;

using phase_test::console_of;
using phase_test::run_error;
using V = std::vector<std::string>;
using Codes = std::vector<std::int32_t>;

const std::string kNotInPedigree =
    "  Individual in file with individuals in MK does not exist in pedigree. Check ";

// The pedigree of the examples: A1 1, A2 2, B7 3, C3 4, P9 5 (a parent without a record of its
// own) and a 25-character ID 6.
class ListIntake : public phase_test::PhaseWorkdir {
 protected:
  void SetUp() override {
    PhaseWorkdir::SetUp();
    add_ids({"A1", "A2", "B7", "C3", "P9", "ABCDEFGHIJKLMNOPQRSTUVWXY"});
    RS.INS.GROUPFILE = "group.txt";
    RS.INS.INDIVFILE = "indiv.txt";
  }
};

TEST_F(ListIntake, GroupExample) {
  write_file("group.txt", "A1\nZ9\nB7 second\n\nA1\n");
  const std::string console = console_of([&] { READ_GROUP_LIST(RS); });
  EXPECT_EQ(console, kNotInPedigree + "Z9\r\n");
  EXPECT_EQ(log_lines(), V{"  Number of individuals in calculation of mean kinship:            4"});
  EXPECT_EQ(RS.NG, 3);
  ASSERT_EQ(RS.INCL_AV.size(), 5u);  // the record count, from 1
  EXPECT_EQ(Codes(RS.INCL_AV.begin() + 1, RS.INCL_AV.begin() + 4), (Codes{1, 3, 1}));
}

TEST_F(ListIntake, IndividualList) {
  // Commas, a 30-character ID whose first 25 are C3's, the parent without a record, a case
  // variant and a longer unknown ID, which goes to the next console record.
  write_file("indiv.txt",
             "B7,X,Y\nABCDEFGHIJKLMNOPQRSTUVWXYZ1234\n"
             "P9\na1\nNOTHERE\n'C3                         tail'\n");
  const std::string console = console_of([&] { READ_INDIVIDUAL_LIST(RS); });
  EXPECT_EQ(console, kNotInPedigree + "a1\r\n" + kNotInPedigree + "\r\n NOTHERE\r\n");
  EXPECT_EQ(log_lines(),
            V{"  Number of individuals for which mean kinship is calculated:            6"});
  EXPECT_EQ(RS.NC, 4);
  ASSERT_EQ(RS.COMP_AV.size(), 7u);
  EXPECT_EQ(Codes(RS.COMP_AV.begin() + 1, RS.COMP_AV.begin() + 5), (Codes{3, 6, 5, 4}));
}

TEST_F(ListIntake, EmptyAndUnknownFiles) {
  write_file("group.txt", "");
  write_file("indiv.txt", "\n  \nQ1\nQ2, A1\n");
  const std::string console = console_of([&] {
    READ_GROUP_LIST(RS);
    READ_INDIVIDUAL_LIST(RS);
  });
  EXPECT_EQ(console, kNotInPedigree + "Q1\r\n" + kNotInPedigree + "Q2\r\n");
  EXPECT_EQ(RS.NG, 0);
  EXPECT_EQ(RS.INCL_AV.size(), 1u);
  EXPECT_EQ(RS.NC, 0);
  EXPECT_EQ(RS.COMP_AV.size(), 3u);
  EXPECT_EQ(log_lines(),
            (V{"  Number of individuals in calculation of mean kinship:            0",
               "  Number of individuals for which mean kinship is calculated:            2"}));
}

TEST_F(ListIntake, UnreadableRecordEndsBothPasses) {
  // The unclosed quote ends the reading; the ID after it is neither counted nor looked up.
  write_file("group.txt", "A1\nA2\n'B7\n");
  console_of([&] { READ_GROUP_LIST(RS); });
  EXPECT_EQ(RS.NG, 2);
  EXPECT_EQ(log_lines(), V{"  Number of individuals in calculation of mean kinship:            2"});
}

TEST_F(ListIntake, MissingFile) {
  const rec::RunError e = run_error([&] { READ_GROUP_LIST(RS); });
  EXPECT_EQ(e.status(), rec::EXIT_INPUT_OPEN);
  EXPECT_NE(std::string(e.what()).find("group.txt"), std::string::npos);
}

TEST_F(ListIntake, GroupChecks) {
  struct Case {
    std::int32_t ng, nquant;
    bool refused;
    std::vector<std::string> in_message;
  };
  const std::vector<Case> cases = {
      {0, 0, true, {"group.txt", "0 group members", "at least two"}},
      {1, 0, true, {"group.txt", "1 group member ", "at least two"}},
      {2, 4, false, {}},
      {2, 5, true, {"group.txt", "5 quantile classes", "2 group members"}},
      {3, 0, false, {}},
      {3, -7, false, {}},
      {1, 5, true, {"at least two"}},  // the size of the group is checked first
      {1073741824, 2147483647, false, {}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    RS.NG = c.ng;
    RS.INS.NQUANT = c.nquant;
    if (!c.refused) {
      CHECK_GROUP_LIST(RS);
      EXPECT_TRUE(log_lines().empty());
      continue;
    }
    const rec::RunError e = run_error([&] { CHECK_GROUP_LIST(RS); });
    EXPECT_EQ(e.status(), rec::EXIT_INPUT_CONTENT);
    const std::string what = e.what();
    for (const std::string& part : c.in_message) {
      EXPECT_NE(what.find(part), std::string::npos) << what;
    }
    // The check writes nothing to the log: the log of a failed run ends with the error line that
    // the program's end writes for every error.
    EXPECT_TRUE(log_lines().empty());
  }
}

}  // namespace
