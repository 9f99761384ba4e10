// Hostile inputs, end to end: files as people export them from herd books and spreadsheets,
// with wrong values, of the wrong kind or damaged. Every run must end with its documented exit
// status and exactly one error line on standard error; once the log is open, it keeps every
// record written before the error.
//
// Each case starts from one small valid job (instruction file, pedigree, two lists), replaces
// some instruction lines and files, and says the status, the start of the error line and the
// last record of the log (or that no log may be created). Errors whose whole output is a golden
// file of test_e2e.cpp (no argument, a missing instruction file or pedigree, a log name past the
// end of the instruction file, neither keyword, a cycle) are not repeated here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/run_program.hpp"
#include "support/valid_job.hpp"

namespace fs = std::filesystem;

namespace {

// The valid job every case starts from: ten individuals, three of them in the group.
const std::string kPedigree = support::kValidPedigree;

// One hostile job: what it changes in the valid job and how its run must end.
struct Case {
  const char* name = "";
  std::vector<std::pair<int, std::string>> lines = {};          // instruction lines replaced
  std::vector<std::pair<std::string, std::string>> files = {};  // files written over the job's
  int status = 0;                                               // the exit status
  std::string message = {};                                     // start of the one error line
  std::string log_last = {};  // the log's last record; empty: the run must not create a log
  std::string log_has = {};   // a record the log must hold, when not empty
  std::vector<std::string> dirs = {};  // directories made where the job expects files
  std::vector<std::string> full = {};  // names linked to /dev/full, where every write fails
  bool results_written = false;        // the error came after the last result file
  const char* console = nullptr;       // where standard output goes, when not to a file
  std::vector<std::string> args = {"job.txt"};
  std::vector<std::pair<std::string, std::string>> links = {};       // symbolic links: name, target
  std::vector<std::pair<std::string, std::string>> hard_links = {};  // name, existing file
  std::vector<std::string> fifos = {};  // named pipes made where the job expects files
  std::string before = {};              // shell text run just before the program
  std::vector<std::string> kept = {};   // files the run must leave as they were
  std::vector<std::pair<std::string, std::string>> written = {};  // files and their contents after
};

// The pedigree with a record of 10 megabytes: I5's record carries one long field after its
// parents, which the reads must step over.
std::string ten_megabyte_line() {
  std::string ped(kPedigree);
  // The blank and the field go in apart: GCC 12 warns falsely (-Wrestrict) on " " + string.
  const std::size_t at = ped.find("I5 I3 I4") + 8;
  ped.insert(at, std::string(10 << 20, 'x'));
  ped.insert(at, 1, ' ');
  return ped;
}

// The valid job's pedigree with `n` founders more, F1 to Fn: results of some size.
std::string with_founders(int n) {
  std::string ped(kPedigree);
  for (int i = 1; i <= n; ++i) {
    ped += 'F';
    ped += std::to_string(i);
    ped += " 0 0\n";
  }
  return ped;
}

// `text` with its first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

// `text` with its lines ending in CR LF.
std::string with_crlf(std::string text) {
  for (std::size_t p = 0; (p = text.find('\n', p)) != std::string::npos; p += 2) {
    text.insert(p, 1, '\r');
  }
  return text;
}

// `text` with its lines ending in CR alone.
std::string with_cr_only(std::string text) {
  for (char& c : text) {
    if (c == '\n') c = '\r';
  }
  return text;
}

// Runs one case in a fresh directory and checks its status, error line and log.
void run_case(const Case& c) {
  SCOPED_TRACE(c.name);
  const fs::path base = e2e::case_dir("cdh_hostile", c.name);
  const fs::path work = base / "work";
  fs::create_directories(work);

  e2e::write_file(work / "job.txt", support::job_text(c.lines));
  e2e::write_file(work / "ped.txt", kPedigree);
  e2e::write_file(work / "group.txt", support::kValidGroup);
  e2e::write_file(work / "indiv.txt", support::kValidIndividuals);
  for (const auto& [name, bytes] : c.files) e2e::write_file(work / name, bytes);
  for (const auto& name : c.dirs) {
    fs::remove(work / name);
    fs::create_directory(work / name);
  }
  for (const auto& name : c.full) fs::create_symlink("/dev/full", work / name);
  for (const auto& [name, target] : c.links) {
    fs::remove(work / name);
    fs::create_symlink(target, work / name);
  }
  for (const auto& [name, existing] : c.hard_links)
    fs::create_hard_link(work / existing, work / name);
  for (const auto& name : c.fifos) {
    fs::remove(work / name);
    ASSERT_EQ(mkfifo((work / name).c_str(), 0600), 0) << name;
  }
  const auto before = e2e::files_of(work);
  if (before.count("CDH_pedigree.txt")) {
    e2e::write_file(base / "CDH_pedigree.before", before.at("CDH_pedigree.txt"));
  }
  std::set<std::string> names_before;
  for (const auto& e : fs::directory_iterator(work))
    names_before.insert(e.path().filename().string());

  const e2e::Run run =
      e2e::run_program(work, c.args, base, c.console ? fs::path(c.console) : fs::path(), c.before);
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, c.status) << run.errors;
  // Outputs are written to temporary files that take their names once complete: none of them
  // stays behind, whatever the end of the run.
  for (const auto& e : fs::directory_iterator(work)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(names_before.count(name) || name.find(".tmp") == std::string::npos)
        << "the run left " << name;
  }
  const auto after = e2e::files_of(work);
  for (const auto& name : c.kept) EXPECT_EQ(after.at(name), before.at(name)) << name << " changed";
  for (const auto& [name, bytes] : c.written) EXPECT_EQ(e2e::read_file(work / name), bytes) << name;
  // A run refused for its instructions writes nothing.
  if (c.status == 2) {
    EXPECT_EQ(after, before) << "a refused run changed its folder";
  }
  if (c.status == 0) {
    EXPECT_EQ(run.errors, "");
  } else {
    // One line, CR LF at its end, starting with the message.
    EXPECT_EQ(run.errors.rfind(c.message, 0), 0u) << run.errors;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    EXPECT_EQ(run.errors.find("\r\n"), run.errors.size() - 2) << run.errors;
    // Bytes that the message quotes from an input neither cut nor break the line.
    const auto control = [](char ch) {
      return ch != '\t' && static_cast<unsigned char>(ch) < 0x20;
    };
    EXPECT_TRUE(run.errors.size() >= 2 &&
                std::none_of(run.errors.begin(), run.errors.end() - 2, control))
        << run.errors;
    // The pedigree as used is the last result file: a run that fails before it never writes it.
    const fs::path pedigree_as_used = work / "CDH_pedigree.txt";
    EXPECT_EQ(fs::is_regular_file(pedigree_as_used) &&
                  e2e::read_file(pedigree_as_used) != e2e::read_file(base / "CDH_pedigree.before"),
              c.results_written);
  }

  const fs::path log = work / "run.log";
  if (c.log_last.empty()) {
    EXPECT_FALSE(fs::is_regular_file(log) && !before.count("run.log")) << "the run created run.log";
  } else {
    std::string text = e2e::read_file(log);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "the log ends in a cut record";
    // The last record of the log, taken off `text`.
    const auto take_last = [&text] {
      const std::size_t from =
          text.size() < 3 ? std::string::npos : text.rfind("\r\n", text.size() - 3);
      const std::size_t start = from == std::string::npos ? 0 : from + 2;
      std::string last = text.substr(start, text.size() - 2 - start);
      text.erase(start);
      return last;
    };
    // A failed run ends its log with the error line of standard error, once.
    if (c.status != 0) {
      EXPECT_EQ(take_last(), " ERROR: " + run.errors.substr(0, run.errors.size() - 2));
      EXPECT_EQ(text.find("ERROR: "), std::string::npos) << "two error lines:\n" << text;
    }
    EXPECT_EQ(take_last(), c.log_last);
    if (!c.log_has.empty()) {
      EXPECT_NE(("\r\n" + text).find("\r\n" + c.log_has + "\r\n"), std::string::npos)
          << "the log lacks \"" << c.log_has << "\":\n"
          << text;
    }
  }
}

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) run_case(c);
}

// The heading of the log's pedigree section.
const std::string kLogPedigreeHead = "  === Pedigree file ===";

TEST(Hostile, CommandLineAndInstructionFile) {
  run_cases({
      {.name = "empty instruction file",
       .files = {{"job.txt", ""}},
       .status = 2,
       .message = "job.txt: instruction line 2 (past the end of the file): missing value"},
      {.name = "instruction file is a directory",
       .status = 2,
       .message = "job.txt: cannot open the instruction file",
       .dirs = {"job.txt"}},
      {.name = "field numbers missing",
       .lines = {{2, ""}},
       .status = 2,
       .message = "job.txt: instruction line 2 (line 2 of the file): missing value"},
      {.name = "two field numbers",
       .lines = {{2, "1 2"}},
       .status = 2,
       .message = "job.txt: instruction line 2 (line 2 of the file): missing value"},
      {.name = "field number not a number",
       .lines = {{2, "1 sire 3"}},
       .status = 2,
       .message = "job.txt: instruction line 2 (line 2 of the file): bad value"},
      {.name = "field number beyond 32 bits",
       .lines = {{2, "99999999999 2 3"}},
       .status = 2,
       .message = "job.txt: instruction line 2 (line 2 of the file): bad value"},
      {.name = "inbreeding line missing",
       .lines = {{5, ""}},
       .status = 2,
       .message = "job.txt: instruction line 5 (line 5 of the file): missing value"},
      {.name = "calculate without its mark",
       .lines = {{5, "calculate"}},
       .status = 2,
       .message = "job.txt: instruction line 5 (line 5 of the file): missing value"},
      {.name = "inbreeding field not a number",
       .lines = {{5, "inbr.txt id 2"}},
       .status = 2,
       .message = "job.txt: instruction line 5 (line 5 of the file): bad value"},
      {.name = "unknown-parent line missing",
       .lines = {{6, ""}},
       .status = 2,
       .message = "job.txt: instruction line 6 (line 6 of the file): missing value"},
      {.name = "unknown-parent code missing",
       .lines = {{6, "single"}},
       .status = 2,
       .message = "job.txt: instruction line 6 (line 6 of the file): missing value: expected "
                  "\"single\" and the code of unknown parents"},
      {.name = "marker position not a number",
       .lines = {{6, "multiple ? left first"}},
       .status = 2,
       .message = "job.txt: instruction line 6 (line 6 of the file): bad value"},
      {.name = "result files missing",
       .lines = {{7, ""}},
       .status = 2,
       .message = "job.txt: instruction line 7 (line 7 of the file): missing value"},
      {.name = "one result file",
       .lines = {{7, "avrel.txt"}},
       .status = 2,
       .message = "job.txt: instruction line 7 (line 7 of the file): missing value"},
      {.name = "quantile classes missing",
       .lines = {{8, ""}},
       .status = 2,
       .message = "job.txt: instruction line 8 (line 8 of the file): missing value"},
      {.name = "quantile classes not a number",
       .lines = {{8, "four"}},
       .status = 2,
       .message = "job.txt: instruction line 8 (line 8 of the file): bad value"},
  });
}

TEST(Hostile, LogFile) {
  run_cases({
      {.name = "log name blank",
       .lines = {{9, ""}},
       .status = 6,
       .message = "job.txt: instruction line 9: the log file name is blank"},
      {.name = "log in a missing directory",
       .lines = {{9, "nodir/run.log"}},
       .status = 6,
       .message = "nodir/run.log: cannot create output file"},
      {.name = "log is a directory",
       .status = 6,
       .message = "run.log: cannot create output file: it is a directory",
       .dirs = {"run.log"}},
      // Opening the log empties it: a log named like an input would destroy that input.
      {.name = "log named like the pedigree",
       .lines = {{9, "ped.txt"}},
       .status = 2,
       .message = "job.txt: instruction line 9: the log file ped.txt is the pedigree file "
                  "(instruction line 1)"},
      {.name = "log named like the group list, by another path",
       .lines = {{9, "./group.txt"}},
       .status = 2,
       .message = "job.txt: instruction line 9: the log file ./group.txt is the group list"},
      {.name = "log named like the instruction file",
       .lines = {{9, "job.txt"}},
       .status = 2,
       .message = "job.txt: instruction line 9: the log file job.txt is the instruction file;"},
  });
}

TEST(Hostile, InputFilesThatCannotBeOpened) {
  run_cases({
      {.name = "pedigree name blank",
       .lines = {{1, ""}},
       .status = 3,
       .message = "job.txt: instruction line 1: the pedigree file name is blank",
       .log_last = kLogPedigreeHead},
      {.name = "pedigree is a directory",
       .status = 3,
       .message = "ped.txt: cannot open input file: it is a directory",
       .log_last = kLogPedigreeHead,
       .dirs = {"ped.txt"}},
      {.name = "group list name blank",
       .lines = {{3, ""}},
       .status = 3,
       .message = "job.txt: instruction line 3: the group list file name is blank",
       .log_last = "  === Individuals in mean kinship calculations ==="},
      {.name = "group list is a directory",
       .status = 3,
       .message = "group.txt: cannot open input file: it is a directory",
       .log_last = "  === Individuals in mean kinship calculations ===",
       .dirs = {"group.txt"}},
      {.name = "individual list name blank",
       .lines = {{4, ""}},
       .status = 3,
       .message = "job.txt: instruction line 4: the individual list file name is blank",
       .log_last = "  Number of individuals in calculation of mean kinship:            3"},
      {.name = "individual list missing",
       .lines = {{4, "nosuch.txt"}},
       .status = 3,
       .message = "nosuch.txt: cannot open input file: No such file or directory",
       .log_last = "  Number of individuals in calculation of mean kinship:            3"},
      {.name = "inbreeding file name a null value",
       .lines = {{5, ", 1 2"}},
       .status = 3,
       .message = "job.txt: instruction line 5: the inbreeding file name is blank",
       .log_last = "  === Inbreeding coefficients ==="},
      {.name = "inbreeding file missing",
       .lines = {{5, "inbr.txt 1 2"}},
       .status = 3,
       .message = "inbr.txt: cannot open input file: No such file or directory",
       .log_last = "  === Inbreeding coefficients ==="},
  });
}

TEST(Hostile, BadContent) {
  run_cases({
      {.name = "field number 0",
       .lines = {{2, "0 2 3"}},
       .status = 4,
       .message = "ped.txt: record 1: FIELDANIM 0 is outside the 3 field(s)",
       .log_last = "  Number of individuals with a record in the pedigree file:           10"},
      {.name = "field number 99",
       .lines = {{2, "1 2 99"}},
       .status = 4,
       .message = "ped.txt: record 1: FIELDDAM 99 is outside the 3 field(s)",
       .log_last = "  Number of individuals with a record in the pedigree file:           10"},
      {.name = "marker position 0",
       .lines = {{6, "multiple ? left 0"}},
       .status = 4,
       .message = "ped.txt: record 1: MARKERPOS 0 is outside 1..25",
       .log_last = "  Number of individuals with a record in the pedigree file:           10"},
      // A null field keeps the value read before it, and the first record has none: a null ID,
      // sire or dam there ends the individuals pass, on a small file and on one read ahead on a
      // thread of its own.
      {.name = "null ID in the first record",
       .files = {{"ped.txt", replaced(kPedigree, "I1 0 0", "1* 0 0")}},
       .status = 4,
       .message = "ped.txt: record 1: the ID field (field 1) is null, and the first record has no "
                  "value before it to keep\r\n",
       .log_last = "  Number of individuals with a record in the pedigree file:           10"},
      {.name = "null sire in the first record",
       .files = {{"ped.txt", replaced(kPedigree, "I1 0 0", "I1,,0")}},
       .status = 4,
       .message = "ped.txt: record 1: the sire field (field 2) is null",
       .log_last = "  Number of individuals with a record in the pedigree file:           10"},
      {.name = "null dam in the first record of 1.3 MB",
       .files = {{"ped.txt", replaced(with_founders(120000), "I1 0 0", "I1 0 /")}},
       .status = 4,
       .message = "ped.txt: record 1: the dam field (field 3) is null",
       .log_last = "  Number of individuals with a record in the pedigree file:       120010"},
      // IDs are compared as written ("i3" is not I3), so no member is found (one: test_e2e.cpp).
      {.name = "group naming nobody in the pedigree",
       .files = {{"group.txt", "X1\nX2\n\ni3\n"}},
       .status = 4,
       .message = "group.txt: 0 group members found in the pedigree",
       .log_last = "  Number of individuals for which mean kinship is calculated:            2"},
      {.name = "inbreeding coefficient abc",
       .lines = {{5, "inbr.txt 1 2"}},
       .files = {{"inbr.txt", "I1 0\nI3 abc\n"}},
       .status = 4,
       .message = "inbr.txt: record 2: the inbreeding coefficient \"abc\" of I3 is not a number",
       .log_last = "  === Inbreeding coefficients ==="},
      // Control characters of the input are shown as '?' in the error line.
      {.name = "NUL byte in a field number",
       .lines = {{2, std::string("1 2\0 3", 6)}},
       .status = 2,
       .message = "job.txt: instruction line 2 (line 2 of the file): bad value: expected three "
                  "field numbers (individual, sire, dam) (\"2?\" is not an integer)\r\n"},
      {.name = "CR in an inbreeding coefficient",
       .lines = {{5, "inbr.txt 1 2"}},
       .files = {{"inbr.txt", "I1 0\nI3 0.1\r5\n"}},
       .status = 4,
       .message = "inbr.txt: record 2: the inbreeding coefficient \"0.1?5\" of I3 is not a "
                  "number\r\n",
       .log_last = "  === Inbreeding coefficients ==="},
      {.name = "inbreeding field number 0",
       .lines = {{5, "inbr.txt 0 2"}},
       .files = {{"inbr.txt", "I1 0\n"}},
       .status = 4,
       .message = "inbr.txt: FIELDINBRID 0 is not a field number",
       .log_last = "  === Inbreeding coefficients ==="},
  });
}

// Damaged pedigree files. The run stops where the group is checked (more quantile classes than
// twice the group): the number of group members found shows how the pedigree was read.
TEST(Hostile, DamagedPedigree) {
  const std::pair<int, std::string> too_many_classes{8, "100"};
  const std::string read_whole =
      "group.txt: 100 quantile classes asked for; more than twice the 3 group members found";
  const std::string log_whole =
      "  Number of individuals for which mean kinship is calculated:            2";
  run_cases({
      {.name = "NUL bytes only",
       .files = {{"ped.txt", std::string(64, '\0') + "\n" + std::string(64, '\0') + "\n"}},
       .status = 4,
       .message = "ped.txt: record 1: FIELDSIRE 2 is outside the 1 field(s)",
       .log_last = "           2",
       .log_has = "  Number of individuals with a record in the pedigree file:            2"},
      // A NUL byte is a character of the ID it stands in: "I2\0" is a parent without a record.
      {.name = "NUL byte in an ID",
       .lines = {too_many_classes},
       .files = {{"ped.txt", replaced(kPedigree, "I3 I1 I2", std::string("I3 I1\0 I2", 9))}},
       .status = 4,
       .message = read_whole,
       .log_last = log_whole,
       .log_has = "  Sire ID not in pedigree file. Check I1" + std::string(1, '\0') +
                  " in record            3"},
      {.name = "10-megabyte line",
       .lines = {too_many_classes},
       .files = {{"ped.txt", ten_megabyte_line()}},
       .status = 4,
       .message = read_whole,
       .log_last = log_whole,
       .log_has = "  New number of individuals in pedigree:           10"},
      {.name = "CR LF line ends",
       .lines = {too_many_classes},
       .files = {{"ped.txt", with_crlf(kPedigree)}, {"group.txt", with_crlf("I3\nI4\nI5\n")}},
       .status = 4,
       .message = read_whole,
       .log_last = log_whole,
       .log_has = "  New number of individuals in pedigree:           10"},
      {.name = "CR line ends only",
       .lines = {too_many_classes},
       .files = {{"ped.txt", with_cr_only(kPedigree)}},
       .status = 5,
       .message = "ped.txt: 2 individuals coded but the pedigree tables hold 1 rows",
       .log_last = "  New number of individuals in pedigree:            2"},
      // IDs of 26 characters are cut to 25: the two founders are one individual.
      {.name = "26-character IDs",
       .lines = {too_many_classes},
       .files = {{"ped.txt",
                  "ABCDEFGHIJKLMNOPQRSTUVWXY1 0 0\nABCDEFGHIJKLMNOPQRSTUVWXY2 0 0\n"
                  "I3 ABCDEFGHIJKLMNOPQRSTUVWXY ABCDEFGHIJKLMNOPQRSTUVWXY9\nI4 0 0\nI5 I3 I4\n"},
                 {"group.txt", "I3\nI4\nI5\nABCDEFGHIJKLMNOPQRSTUVWXYZ\n"}},
       .status = 4,
       .message = "group.txt: 100 quantile classes asked for; more than twice the 4 group members",
       .log_last = log_whole,
       .log_has = "  New number of individuals in pedigree:            4"},
      // A record of fewer fields than the first takes its missing values from the next line,
      // whose own record is then lost.
      {.name = "record of fewer fields",
       .lines = {too_many_classes},
       .files = {{"ped.txt", replaced(kPedigree, "I3 I1 I2", "I3 I1") + "I11 0 0\n"}},
       .status = 4,
       .message = read_whole,
       .log_last = log_whole,
       .log_has = "  Dam ID not in pedigree file. Check I4 in record            3"},
  });
}

// Result files that cannot be created or written end the run with status 6, naming the file.
TEST(Hostile, ResultFiles) {
  const std::string log_results = " from 1 to 2:  0.3125";
  run_cases({
      {.name = "individual results in a missing directory",
       .lines = {{7, "'nodir/avrel.txt' popavrel.txt"}},
       .status = 6,
       .message = "nodir/avrel.txt: cannot create output file: No such file or directory",
       .log_last = log_results},
      {.name = "group results in a missing directory",
       .lines = {{7, "avrel.txt 'nodir/popavrel.txt'"}},
       .status = 6,
       .message = "nodir/popavrel.txt: cannot create output file: No such file or directory",
       .log_last = log_results},
      {.name = "individual results on a full device",
       .lines = {{7, "'/dev/full' popavrel.txt"}},
       .status = 6,
       .message = "/dev/full: write failed: No space left on device",
       .log_last = log_results},
      {.name = "group results on a full device",
       .lines = {{7, "avrel.txt '/dev/full'"}},
       .status = 6,
       .message = "/dev/full: write failed: No space left on device",
       .log_last = log_results},
      {.name = "inbreeding coefficients on a full device",
       .status = 6,
       .message = "CDH_InbrCoef.txt: write failed: No space left on device",
       .log_last = "  === Inbreeding coefficients ===",
       .full = {"CDH_InbrCoef.txt"}},
      {.name = "pedigree as used on a full device",
       .status = 6,
       .message = "CDH_pedigree.txt: write failed: No space left on device",
       .log_last = log_results,
       .full = {"CDH_pedigree.txt"}},
      // The log's records reach the device in blocks: a short log fails when it is closed at the
      // end, after the result files.
      {.name = "log on a full device",
       .lines = {{9, "/dev/full"}},
       .status = 6,
       .message = "/dev/full: write failed: No space left on device",
       .results_written = true},
      {.name = "console on a full device",
       .status = 6,
       .message = "standard output: write failed: No space left on device",
       .console = "/dev/full"},
      // A slash ends the values of a line: the second name is then blank.
      {.name = "group result file name blank",
       .lines = {{7, "avrel.txt /popavrel.txt"}},
       .status = 6,
       .message = "job.txt: instruction line 7: the name of the file with mean kinship per group "
                  "member is blank",
       .log_last = log_results},
      {.name = "individual result file name blank",
       .lines = {{7, ", popavrel.txt"}},
       .status = 6,
       .message = "job.txt: instruction line 7: the name of the file with mean kinship per "
                  "individual is blank",
       .log_last = log_results},
      {.name = "result file is a directory",
       .status = 6,
       .message = "avrel.txt: cannot create output file: it is a directory",
       .log_last = log_results,
       .dirs = {"avrel.txt"}},
  });
}

// A line of descent of `n` individuals, I1 to In, each the sire of the next, every dam unknown.
std::string line_of_descent(int n) {
  std::string ped = "I1 0 0\n";
  for (int i = 2; i <= n; ++i) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a chain of operator+.
    ped += 'I';
    ped += std::to_string(i);
    ped += " I";
    ped += std::to_string(i - 1);
    ped += " 0\n";
  }
  return ped;
}

// Inputs that look wrong but make a complete run.
TEST(Hostile, CompleteRuns) {
  const std::string log_results = " from 1 to 2:  0.3125";
  run_cases({
      {.name = "every file with CR LF line ends",
       .files = {{"job.txt", support::job_text({}, "\r\n")},
                 {"ped.txt", with_crlf(kPedigree)},
                 {"group.txt", with_crlf(support::kValidGroup)},
                 {"indiv.txt", with_crlf(support::kValidIndividuals)}},
       .log_last = log_results},
      {.name = "generations line blank", .lines = {{10, ""}}, .log_last = log_results},
      // Beyond 999 levels the generation numbers start again from 1000 (founders included).
      {.name = "line of descent of 20000",
       .files = {{"ped.txt", line_of_descent(20000)}},
       .log_last = " from 1 to 2:  0.1875",
       .log_has = " Number of generations in the pedigree is 20999"},
      {.name = "generations line not a number", .lines = {{10, "all"}}, .log_last = log_results},
      {.name = "nine lines",
       .files = {{"job.txt",
                  "ped.txt\n1 2 3\ngroup.txt\nindiv.txt\n!calculate\nsingle 0\n"
                  "avrel.txt popavrel.txt\n2\nrun.log"}},
       .log_last = log_results},
  });
}

// True in sanitizer builds, which reserve terabytes of address space at the start: a limit on
// the address space cannot be set there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// ---- Extreme settings on large inputs -------------------------------------------------------

namespace scale {

// The work folder of a case that run_case has run.
fs::path work_of(const char* name) {
  return fs::path(testing::TempDir()) / "cdh_hostile" / name / "work";
}

// The quantile class (third field) of each record of a mean-kinship result file.
std::vector<long> classes_of(const std::string& file) {
  std::vector<long> classes;
  std::istringstream in(file);
  std::string id, value;
  long q = 0, ncg = 0;
  double ecg = 0;
  while (in >> id >> value >> q >> ncg >> ecg) classes.push_back(q);
  return classes;
}

// As many classes as the lists step lets through (twice the group) for a group of 2^18: every
// value is looked up among 2^19 boundaries. Families of two unrelated founders and two full
// sibs, all in the group: the parents share one mean kinship, 0.5 / (NG - 1), the sibs another,
// 0.75 / (NG - 1). With a power of two the boundary index of class q is q / 2 rounded half up,
// so the first boundary above the parents' value is that of class NG + 1; the sibs' value
// reaches no boundary and gets the last class.
TEST(HostileScale, QuantileClassesTwiceTheGroup) {
  constexpr long kFamilies = 1 << 16, kGroup = 4 * kFamilies, kClasses = 2 * kGroup;
  std::string ped, group;
  for (long f = 1; f <= kFamilies; ++f) {
    const std::string n = std::to_string(f);
    ped += "S" + n + " 0 0\nD" + n + " 0 0\n";
    for (const char* sib : {"A", "B"}) {
      ped += sib;
      ped += n + " S" + n + " D" + n + "\n";
    }
    group += "S" + n + "\nD" + n + "\nA" + n + "\nB" + n + "\n";
  }
  const char* name = "classes twice the group of 262144";
  run_case({.name = name,
            .lines = {{8, std::to_string(kClasses)}},
            .files = {{"ped.txt", ped}, {"group.txt", group}, {"indiv.txt", "S1\nA1\n"}},
            .log_last = " from " + std::to_string(kClasses - 1) + " to " +
                        std::to_string(kClasses) + ":  0.0000"});
  const std::vector<long> classes = classes_of(e2e::read_file(work_of(name) / "popavrel.txt"));
  ASSERT_EQ(classes.size(), std::size_t(kGroup));
  std::vector<long> want(kGroup / 2, kGroup + 1);
  want.resize(kGroup, kClasses);
  EXPECT_EQ(classes, want);
  EXPECT_EQ(classes_of(e2e::read_file(work_of(name) / "avrel.txt")),
            (std::vector<long>{kClasses, kClasses}));
}

// Runs the job already in the work folder of case `name` again, its address space limited to
// `megabytes`; the exit status, or -1 where the limit cannot be set (sanitizer builds reserve
// terabytes of address space at the start).
int run_with_address_limit(const char* name, long megabytes) {
  if (kSanitized) return -1;
  std::string cmd = "cd " + e2e::quoted(work_of(name).string());
  cmd += " && ulimit -v " + std::to_string(megabytes * 1024);
  cmd += " && timeout -k 5 60 " + e2e::quoted(CDH_EXE) + " job.txt > /dev/null 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -2;
}

// Field numbers of the inbreeding file up to the largest. Fields before and between the ID and
// the coefficient are read and passed over, and a read of more values than the file holds
// meets its end: the coefficients are those that the values give, and no field costs memory.
TEST(HostileScale, InbreedingFieldNumbers) {
  const std::string coefficients = "I5 0.25\nI3 0.125\nI7 0.5\n";
  // The same coefficients after 99998 other values each, across three records.
  std::string far;
  for (const auto& [id, f] : {std::pair{"I5", "0.25"}, {"I3", "0.125"}, {"I7", "0.5"}}) {
    far += id;
    far += '\n';
    for (int k = 0; k < 99998; ++k) far += k % 2 ? "- " : "x ";
    far += '\n';
    far += f;
    far += '\n';
  }
  const auto results = [](const char* name) {
    return e2e::read_file(work_of(name) / "popavrel.txt") + "|" +
           e2e::read_file(work_of(name) / "avrel.txt");
  };
  struct FieldCase {
    const char* name;
    const char* line5;
    std::string file;
    bool given;  // the coefficients are read; else none is, as from an empty file
  };
  const std::vector<FieldCase> cases = {
      {"coefficient in the last field", "inbr.txt 1 2147483647", coefficients, false},
      {"ID in the last field", "inbr.txt 2147483647 2", coefficients, false},
      {"both in the last field", "inbr.txt 2147483647 2147483647", coefficients, false},
      {"coefficient in field 100000000", "inbr.txt 1 100000000", coefficients, false},
      {"coefficient in field 100000", "inbr.txt 1 100000", far, true},
  };
  // The one boundary record is the same with and without the coefficients.
  const auto run = [](const char* name, const char* line5, const std::string& file) {
    run_case({.name = name,
              .lines = {{5, line5}},
              .files = {{"inbr.txt", file}},
              .log_last = " from 1 to 2:  0.3125"});
  };
  run("coefficients in fields 1 and 2", "inbr.txt 1 2", coefficients);
  run("no coefficient", "inbr.txt 1 2", "");
  const std::string given = results("coefficients in fields 1 and 2");
  const std::string none = results("no coefficient");
  ASSERT_NE(given, none);
  for (const FieldCase& c : cases) {
    run(c.name, c.line5, c.file);
    EXPECT_EQ(results(c.name), c.given ? given : none) << c.name;
  }
  // A field number far beyond the file costs no memory: within 1 GB of address space.
  const int limited = run_with_address_limit("coefficient in field 100000000", 1024);
  if (limited != -1) {
    EXPECT_EQ(limited, 0);
  }
}

}  // namespace scale

// ---- Runs that must not destroy, corrupt or hide a file, nor hang ---------------------------

// Shell text that bounds the run's memory, for the cases whose fault was memory growing without
// end; none under the sanitizers.
const std::string kMemoryBound = kSanitized ? "" : "ulimit -v 4000000;";

// A run never writes over one of its inputs: a result file, "CDH_InbrCoef.txt" or
// "CDH_pedigree.txt" that is an input, by its name, a link or another path, is refused before
// anything is written (the log's own cases are under LogFile).
TEST(Hostile, OutputsNeverOverwriteInputs) {
  run_cases({
      {.name = "result file named like the pedigree",
       .lines = {{7, "ped.txt popavrel.txt"}},
       .status = 2,
       .message = "job.txt: instruction line 7: the result file ped.txt is the pedigree file "
                  "(instruction line 1); writing it would destroy it"},
      {.name = "result file a symbolic link to the group list",
       .lines = {{7, "avrel.txt link.txt"}},
       .status = 2,
       .message = "job.txt: instruction line 7: the result file link.txt is the group list file "
                  "(instruction line 3)",
       .links = {{"link.txt", "group.txt"}}},
      {.name = "result file a hard link to the instruction file",
       .lines = {{7, "hard.txt popavrel.txt"}},
       .status = 2,
       .message = "job.txt: instruction line 7: the result file hard.txt is the instruction file; "
                  "writing it would destroy it",
       .hard_links = {{"hard.txt", "job.txt"}}},
      {.name = "result file by another path to the individual list",
       .lines = {{7, "avrel.txt 'sub/../indiv.txt'"}},
       .status = 2,
       .message = "job.txt: instruction line 7: the result file sub/../indiv.txt is the "
                  "individual list file (instruction line 4)",
       .dirs = {"sub"}},
      {.name = "result file named like the inbreeding file",
       .lines = {{5, "inbr.txt 1 2"}, {7, "inbr.txt popavrel.txt"}},
       .files = {{"inbr.txt", "I1 0\n"}},
       .status = 2,
       .message = "job.txt: instruction line 7: the result file inbr.txt is the inbreeding file "
                  "(instruction line 5)"},
      // The pedigree as used would replace the pedigree itself, losing its unknown-parent codes.
      {.name = "pedigree named CDH_pedigree.txt",
       .lines = {{1, "CDH_pedigree.txt"}},
       .files = {{"CDH_pedigree.txt", kPedigree}},
       .status = 2,
       .message = "job.txt: the output file CDH_pedigree.txt is the pedigree file (instruction "
                  "line 1); writing it would destroy it"},
      {.name = "group list named CDH_InbrCoef.txt, coefficients computed",
       .lines = {{3, "./CDH_InbrCoef.txt"}},
       .files = {{"CDH_InbrCoef.txt", "I3\nI4\nI5\n"}},
       .status = 2,
       .message = "job.txt: the output file CDH_InbrCoef.txt is the group list file (instruction "
                  "line 3)"},
      // Read from a file, the coefficients are not written: CDH_InbrCoef.txt may be an input.
      {.name = "inbreeding file CDH_InbrCoef.txt, coefficients read",
       .lines = {{5, "CDH_InbrCoef.txt 1 2"}},
       .files = {{"CDH_InbrCoef.txt", "I1 0\n"}},
       .log_last = " from 1 to 2:  0.3125",
       .kept = {"CDH_InbrCoef.txt"}},
  });
}

// The log never shares its file with another output, whether that file exists yet or not.
// Result files may share a name with each other or with the fixed names: the later one wins.
TEST(Hostile, LogSharesNoFileWithAnotherOutput) {
  const std::string log_results = " from 1 to 2:  0.3125";
  run_cases({
      {.name = "log named like the individual result file",
       .lines = {{9, "avrel.txt"}},
       .status = 2,
       .message = "job.txt: instruction line 9: the log file avrel.txt is the result file "
                  "avrel.txt (instruction line 7); the log would be written into the same file"},
      {.name = "log by another path to the group result file",
       .lines = {{9, "./popavrel.txt"}},
       .status = 2,
       .message = "job.txt: instruction line 9: the log file ./popavrel.txt is the result file "
                  "popavrel.txt (instruction line 7)"},
      {.name = "log a symbolic link to a result file not yet written",
       .status = 2,
       .message = "job.txt: instruction line 9: the log file run.log is the result file "
                  "popavrel.txt (instruction line 7)",
       .links = {{"run.log", "popavrel.txt"}}},
      {.name = "log named CDH_pedigree.txt",
       .lines = {{9, "CDH_pedigree.txt"}},
       .status = 2,
       .message = "job.txt: instruction line 9: the log file CDH_pedigree.txt is the output file "
                  "CDH_pedigree.txt;"},
      {.name = "log named CDH_InbrCoef.txt, coefficients computed",
       .lines = {{9, "CDH_InbrCoef.txt"}},
       .status = 2,
       .message = "job.txt: instruction line 9: the log file CDH_InbrCoef.txt is the output file "
                  "CDH_InbrCoef.txt;"},
      {.name = "log named CDH_InbrCoef.txt, coefficients read",
       .lines = {{5, "inbr.txt 1 2"}, {9, "CDH_InbrCoef.txt"}},
       .files = {{"inbr.txt", "I1 0\n"}}},
      // A device holds nothing that a write could destroy.
      {.name = "log and both result files /dev/null",
       .lines = {{7, "'/dev/null' '/dev/null'"}, {9, "/dev/null"}}},
      {.name = "both result files one name",
       .lines = {{7, "same.txt same.txt"}},
       .log_last = log_results,
       .written = {{"same.txt",
                    "I5                         0.4583 2 2   2.0\r\n"
                    "I1                         0.2500 1 0   0.0\r\n"}}},
      {.name = "result file named CDH_pedigree.txt",
       .lines = {{7, "avrel.txt CDH_pedigree.txt"}},
       .log_last = log_results,
       .written = {{"CDH_pedigree.txt",
                    "I1 0 0\r\nI2 0 0\r\nI3 I1 I2\r\nI4 I1 I2\r\nI5 I3 I4\r\n"
                    "I6 I3 0\r\nI7 I5 I6\r\nI8 0 0\r\nI9 I8 I7\r\nI10 I8 0\r\n"}}},
  });
}

// Every output but the log is written to a temporary file and takes its name only when complete:
// a write that fails (here: past a file size limit) leaves the old file as it was and no
// temporary file, and the files written before stay.
TEST(Hostile, OutputsAppearWholeOrNotAtAll) {
  const std::string limit = "trap '' XFSZ; ulimit -f 32;";  // 16 KiB or 32 KiB, by the shell
  run_cases({
      {.name = "inbreeding coefficients past a file size limit",
       .files = {{"ped.txt", with_founders(3000)}, {"CDH_InbrCoef.txt", "old coefficients\n"}},
       .status = 6,
       .message = "CDH_InbrCoef.txt: write failed: File too large",
       .log_last = "  === Inbreeding coefficients ===",
       .before = limit,
       .kept = {"CDH_InbrCoef.txt"}},
      {.name = "pedigree as used past a file size limit",
       .lines = {{5, "inbr.txt 1 2"}},
       .files = {{"ped.txt", with_founders(6000)},
                 {"inbr.txt", "I1 0\n"},
                 {"CDH_pedigree.txt", "old pedigree\n"}},
       .status = 6,
       .message = "CDH_pedigree.txt: write failed: File too large",
       .log_last = " from 1 to 2:  0.3125",
       .before = limit,
       .kept = {"CDH_pedigree.txt"},
       .written = {{"popavrel.txt",
                    "I4                         0.3125 2 1   1.0\r\n"
                    "I3                         0.3125 2 1   1.0\r\n"
                    "I5                         0.4375 2 2   2.0\r\n"}}},
      // A count of 0 still leaves an empty file.
      {.name = "no listed individual in the pedigree",
       .files = {{"indiv.txt", "X1\n"}, {"avrel.txt", "old results\n"}},
       .log_last = " from 1 to 2:  0.3125",
       .written = {{"avrel.txt", ""}}},
  });
}

// Two runs at once in one folder, each writing the fixed names: each file ends as one run wrote
// it, whole, and both runs end complete.
TEST(Hostile, TwoRunsInOneFolder) {
  const fs::path base = e2e::case_dir("cdh_hostile", "two runs in one folder");
  const fs::path work = base / "work";
  fs::create_directories(work);
  e2e::write_file(work / "a.txt", support::job_text({{1, "ped_a.txt"}, {9, "a.log"}}));
  e2e::write_file(
      work / "b.txt",
      support::job_text({{1, "ped_b.txt"}, {7, "avrel_b.txt popavrel_b.txt"}, {9, "b.log"}}));
  e2e::write_file(work / "group.txt", support::kValidGroup);
  e2e::write_file(work / "indiv.txt", support::kValidIndividuals);
  // Pedigrees of different IDs, so that a file of one run mixed with the other's shows.
  std::string ped_b = with_founders(150000);
  for (std::size_t p = 0; (p = ped_b.find('F', p)) != std::string::npos;) ped_b[p] = 'G';
  e2e::write_file(work / "ped_a.txt", with_founders(150000));
  e2e::write_file(work / "ped_b.txt", ped_b);

  // Each job alone first, for the files it writes.
  std::map<std::string, std::string> alone[2];
  for (int k = 0; k < 2; ++k) {
    const e2e::Run run = e2e::run_program(work, {k == 0 ? "a.txt" : "b.txt"}, base);
    ASSERT_TRUE(run.exited && run.status == 0) << run.errors;
    for (const char* name : {"CDH_InbrCoef.txt", "CDH_pedigree.txt"}) {
      alone[k][name] = e2e::read_file(work / name);
    }
  }
  ASSERT_NE(alone[0]["CDH_InbrCoef.txt"], alone[1]["CDH_InbrCoef.txt"]);
  for (int round = 0; round < 3; ++round) {
    std::string cmd = "cd " + e2e::quoted(work.string()) + " || exit 1; ";
    for (const char* job : {"a", "b"}) {
      cmd += "(timeout 60 " + e2e::quoted(CDH_EXE) + " " + job + ".txt > " + job +
             ".out 2>&1; echo $? > " + job + ".status) & ";
    }
    cmd += "wait";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const char* job : {"a", "b"}) {
      EXPECT_EQ(e2e::read_file(work / (std::string(job) + ".status")), "0\n")
          << e2e::read_file(work / (std::string(job) + ".out"));
    }
    for (const char* name : {"CDH_InbrCoef.txt", "CDH_pedigree.txt"}) {
      const std::string got = e2e::read_file(work / name);
      EXPECT_TRUE(got == alone[0][name] || got == alone[1][name])
          << name << " is neither run's, round " << round << ", " << got.size() << " bytes";
    }
    for (const auto& e : fs::directory_iterator(work)) {
      EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
  }
}

// Inputs read in several passes must be regular files: a pipe or a device is refused before it
// is opened (a pipe without a writer would block the open for ever, /dev/zero read without
// end). The instruction file and the inbreeding file, read once, may come through a pipe.
TEST(Hostile, InputsReadMoreThanOnceAreRegularFiles) {
  const std::string log_results = " from 1 to 2:  0.3125";
  run_cases({
      {.name = "pedigree a named pipe without a writer",
       .status = 3,
       .message = "ped.txt: cannot open input file: it is a pipe, not a regular file, and it is "
                  "read more than once",
       .log_last = kLogPedigreeHead,
       .fifos = {"ped.txt"}},
      {.name = "pedigree /dev/zero",
       .lines = {{1, "/dev/zero"}},
       .status = 3,
       .message = "/dev/zero: cannot open input file: it is a device, not a regular file, and it "
                  "is read more than once",
       .log_last = kLogPedigreeHead,
       .before = kMemoryBound},
      {.name = "group list a named pipe",
       .status = 3,
       .message = "group.txt: cannot open input file: it is a pipe, not a regular file",
       .log_last = "  === Individuals in mean kinship calculations ===",
       .fifos = {"group.txt"}},
      {.name = "individual list a link to /dev/urandom",
       .status = 3,
       .message = "indiv.txt: cannot open input file: it is a device, not a regular file",
       .log_last = "  Number of individuals in calculation of mean kinship:            3",
       .links = {{"indiv.txt", "/dev/urandom"}},
       .before = kMemoryBound},
      {.name = "instruction file through a pipe",
       .log_last = log_results,
       .args = {"/dev/stdin"},
       .before = "cat job.txt |"},
      {.name = "inbreeding file through a pipe",
       .lines = {{5, "'/dev/stdin' 1 2"}},
       .log_last = log_results,
       .before = "printf 'I1 0\\n' |"},
  });
}

// A record longer than 64 MiB ends the run, naming the file and the record, instead of growing
// the buffer until memory runs out (the 10-megabyte line of DamagedPedigree is read).
TEST(Hostile, BoundedRecords) {
  run_cases({
      {.name = "instruction file /dev/zero",
       .status = 4,
       .message = "/dev/zero: record 1: longer than 64 MiB (67108864 bytes)",
       .args = {"/dev/zero"},
       .before = kMemoryBound},
      {.name = "inbreeding file a pipe without line ends",
       .lines = {{5, "'/dev/stdin' 1 2"}},
       .status = 4,
       .message = "/dev/stdin: record 1: longer than 64 MiB (67108864 bytes)",
       .log_last = "  === Inbreeding coefficients ===",
       .before = kMemoryBound + "cat /dev/zero |"},
      {.name = "group list record of 64 MiB and a byte",
       .files = {{"group.txt", "I3\n" + std::string((64 << 20) + 1, 'x') + "\nI4\n"}},
       .status = 4,
       .message = "group.txt: record 2: longer than 64 MiB",
       .log_last = "  === Individuals in mean kinship calculations ===",
       .before = kMemoryBound},
  });
}

// Memory that runs out names the step and the file: here the pedigree, under a bound on the
// process's memory that a small run fits into.
TEST(Hostile, OutOfMemoryNamesTheStep) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers need more address space than the bound";
  std::string ped;
  for (int i = 1; i <= 1000000; ++i) {
    ped += 'I';
    ped += std::to_string(i);
    ped += " 0 0\n";
  }
  run_cases({
      {.name = "pedigree of a million under 30 MB",
       .files = {{"ped.txt", ped}},
       .status = 7,
       .message = "ped.txt: out of memory while reading the pedigree file",
       .log_last = "  Number of individuals with a record in the pedigree file:      1000000",
       .before = "ulimit -v 30000;"},
  });
}

// Standard output on a pipe whose reader is gone: the run ends with status 6 and one line on
// standard error, instead of dying of the signal, and the log is kept and ends with the error.
// The reader reads up to `seen` (nothing: it is gone before the run starts) and then goes.
struct ClosedConsoleRun {
  int status = -1;
  std::string errors;
};
ClosedConsoleRun run_into_closed_pipe(const fs::path& work, const fs::path& base,
                                      const std::string& seen) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  if (seen.empty()) close(fds[0]);
  const std::string errors = (base / "stderr.txt").string();
  const pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGPIPE, SIG_DFL);  // as a shell leaves it, whatever the test runner does
    dup2(fds[1], 1);
    if (!seen.empty()) close(fds[0]);
    close(fds[1]);
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, 2);
    if (chdir(work.c_str()) != 0) _exit(126);
    execl(CDH_EXE, CDH_EXE, "job.txt", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (!seen.empty()) {
    std::string got;
    char buf[4096];
    ssize_t n;
    while (got.find(seen) == std::string::npos && (n = read(fds[0], buf, sizeof buf)) > 0) {
      got.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ClosedConsoleRun r;
  EXPECT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << WTERMSIG(wstatus);
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  r.errors = e2e::read_file(errors);
  return r;
}

TEST(Hostile, ClosedConsole) {
  std::string group = support::kValidGroup;  // then IDs not in the pedigree: console lines
  for (int i = 0; i < 3000; ++i) group += "NOT_IN_THE_PEDIGREE_" + std::to_string(i) + "\n";
  for (const bool early : {true, false}) {
    SCOPED_TRACE(early ? "reader gone before the run" : "reader gone once the pedigree is read");
    const fs::path base =
        e2e::case_dir("cdh_hostile", early ? "console closed early" : "console closed later");
    const fs::path work = base / "work";
    fs::create_directories(work);
    e2e::write_file(work / "job.txt", support::job_text());
    e2e::write_file(work / "ped.txt", kPedigree);
    e2e::write_file(work / "group.txt", group);
    e2e::write_file(work / "indiv.txt", support::kValidIndividuals);
    e2e::write_file(work / "run.log", "old log\r\n");

    const ClosedConsoleRun run =
        run_into_closed_pipe(work, base, early ? "" : " Reading & storing individuals");
    EXPECT_EQ(run.status, 6);
    EXPECT_EQ(run.errors, "standard output: write failed: Broken pipe\r\n");
    const std::string log = e2e::read_file(work / "run.log");
    if (early) {
      // The echo of the instructions failed: the log was never opened, the old one stays.
      EXPECT_EQ(log, "old log\r\n");
    } else {
      EXPECT_NE(log.find("  === Pedigree file ===\r\n"), std::string::npos) << log;
      const std::string end = " ERROR: standard output: write failed: Broken pipe\r\n";
      EXPECT_TRUE(log.size() > end.size() && log.substr(log.size() - end.size()) == end) << log;
    }
  }
}

}  // namespace
