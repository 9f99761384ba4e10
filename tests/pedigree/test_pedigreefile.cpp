// "CDH_pedigree.txt": the pedigree as used, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pedigree/pedigreefile.hpp"
#include "phase_workdir.hpp"

namespace {

using support::read_file;
using support::write_file;

class PedigreeAsUsedFile : public phase_test::PhaseWorkdir {
 protected:
  // Fills IPEDTRUNC with the (sire, dam) rows given for codes 1, 2, ... in a table of `rows`.
  void set_rows(std::int32_t rows, const std::vector<std::pair<int, int>>& parents) {
    RS.IPEDTRUNC.create(rows);
    for (std::size_t i = 0; i < parents.size(); ++i) {
      RS.IPEDTRUNC(std::int32_t(i + 1), 1) = parents[i].first;
      RS.IPEDTRUNC(std::int32_t(i + 1), 2) = parents[i].second;
    }
  }
};

TEST_F(PedigreeAsUsedFile, OrderedFourLineExample) {
  // ID-table entries A 1, B 2, K 3, X 4; ordered X, A, B, K.
  add_ids({"A", "B", "K", "X"});
  RS.NEW2OLD = {0, 4, 1, 2, 3};
  set_rows(4, {{0, 0}, {1, 0}, {0, 0}, {2, 3}});
  WRITE_TRUNCATED_PEDIGREE(RS, RS.IPEDTRUNC, 4);
  EXPECT_EQ(read_file("CDH_pedigree.txt"), "X 0 0\r\nA X 0\r\nB 0 0\r\nK A B\r\n");
}

TEST_F(PedigreeAsUsedFile, TruncatedPedigreeReplacesTheFile) {
  // Two of five individuals kept, in the rows of the full table; a removed parent is 0 in
  // IPEDTRUNC already. An ID of 25 characters, one with a blank inside, and a real parent "0".
  add_ids({"ABCDEFGHIJKLMNOPQRSTUVWXY", "0", "with blank", "S", "D"});
  RS.NEW2OLD = {0, 2, 3, 1, 0, 0};
  set_rows(5, {{0, 0}, {1, 0}, {2, 1}});
  write_file("CDH_pedigree.txt", std::string(500, 'x'));
  WRITE_TRUNCATED_PEDIGREE(RS, RS.IPEDTRUNC, 3);
  EXPECT_EQ(read_file("CDH_pedigree.txt"),
            "0 0 0\r\nwith blank 0 0\r\nABCDEFGHIJKLMNOPQRSTUVWXY with blank 0\r\n");
}

TEST_F(PedigreeAsUsedFile, NoIndividualsEmptiesTheFile) {
  write_file("CDH_pedigree.txt", "old contents\r\n");
  set_rows(0, {});
  WRITE_TRUNCATED_PEDIGREE(RS, RS.IPEDTRUNC, 0);
  EXPECT_EQ(read_file("CDH_pedigree.txt"), "");
}

TEST_F(PedigreeAsUsedFile, UnwritableFile) {
  std::filesystem::create_directory("CDH_pedigree.txt");
  set_rows(0, {});
  const rec::RunError e =
      phase_test::run_error([&] { WRITE_TRUNCATED_PEDIGREE(RS, RS.IPEDTRUNC, 0); });
  EXPECT_EQ(e.status(), rec::EXIT_OUTPUT);
  EXPECT_NE(std::string(e.what()).find("CDH_pedigree.txt"), std::string::npos);
}

}  // namespace
