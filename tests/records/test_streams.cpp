// Record input: line ends and the last line without one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "records/error.hpp"
#include "records/freeformat.hpp"
#include "records/streams.hpp"
#include "records/text.hpp"
#include "support/files.hpp"

namespace {

// Writes exact bytes to temporary files, reads them back through rec::InStream or rec::read_free,
// and compares what rec::OutStream leaves on disk byte for byte. Input tests go from raw bytes to
// records: line ends, long lines, cut and padded reads, rewinding, the size limit and failed
// opens. Output tests follow a file from open through write_record to close, since a replaced file
// shows its new contents at its own path after close and not before. The Replacing fixture adds a
// folder whose listing shows whether a temporary file was left behind.
std::vector<std::string> records_of(const std::string& bytes) {
  const std::string name = support::temp_path("records_of.txt");
  support::write_file(name, bytes);
  rec::InStream in;
  EXPECT_TRUE(in.try_open_read(name));
  std::vector<std::string> out;
  std::string_view r;
  while (in.next_record(r)) out.emplace_back(r);
  // The name is fixed, so each call reuses the path and must remove the file before the next one.
  std::remove(name.c_str());
  return out;
}

TEST(InStream, LineEnds) {
  using V = std::vector<std::string>;
  EXPECT_EQ(records_of("a\nb\n"), (V{"a", "b"}));
  EXPECT_EQ(records_of("a\r\nb\r\n"), (V{"a", "b"}));
  // A last line without a line end is still a record, while a line end at the end of the file
  // starts no further one: "a\nb" and "a\nb\n" both give two.
  EXPECT_EQ(records_of("a\nb"), (V{"a", "b"}));
  EXPECT_EQ(records_of(""), V{});
  // Two line ends are two empty records; an empty file has none.
  EXPECT_EQ(records_of("\n\n"), (V{"", ""}));
  // A carriage return with no line feed after it is data, so these five bytes are one record.
  EXPECT_EQ(records_of("a\rb\rc"), (V{"a\rb\rc"}));
}

TEST(InStream, LongLineGrowsTheBuffer) {
  // 3 << 20 is 3,145,728 bytes in one line. The short record after it shows that reading goes on
  // at the right place once the long one has been delivered.
  const std::string big(3 << 20, 'x');
  const auto r = records_of(big + "\nshort\n");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], big);
  EXPECT_EQ(r[1], "short");
}

// The tag keeps the files of different tests apart; the caller removes the file.
std::string write_temp(const std::string& tag, const std::string& bytes) {
  const std::string name = support::temp_path("streams_" + tag + ".txt");
  support::write_file(name, bytes);
  return name;
}

TEST(InStream, WholeLineReadsCutPadAndReachTheEnd) {
  // 249 characters: y is the 200th and z the 201st, so a cut at 200 that is off by one in either
  // direction shows in the last character.
  const std::string long_line = std::string(199, 'x') + "yz" + std::string(48, 'w');
  const std::string name = write_temp("lines", long_line + "\nshort\tend\n");
  rec::InStream in;
  in.open_read(name, rec::EXIT_INPUT_OPEN);
  std::string line;
  ASSERT_TRUE(rec::read_line(in, line, 200));
  EXPECT_EQ(line, std::string(199, 'x') + "y");
  // The rest of the cut line, z and the w's, is dropped: this read starts at the next record, and
  // its tab comes through as it is.
  ASSERT_TRUE(rec::read_line(in, line, 200));
  EXPECT_EQ(line, rec::fit("short\tend", 200));
  EXPECT_FALSE(rec::read_line(in, line, 200));
  // Asking again after the end gives the same answer, and reaching the end does not count as a
  // read error.
  EXPECT_FALSE(rec::read_line(in, line, 200));
  EXPECT_FALSE(in.read_error());
  in.rewind();
  ASSERT_TRUE(rec::read_line(in, line, 3));
  EXPECT_EQ(line, "xxx");
  // Two records were read before the rewind, so a count that carried on would be 3 here; rewinding
  // starts it again.
  EXPECT_EQ(in.records_read(), 1);
  std::remove(name.c_str());
}

TEST(InStream, LfAndCrLfFilesReadTheSame) {
  // The empty second record must be passed over: the second read_free takes its three items from
  // "b 2 3", and the third finds the end.
  const std::string lf = write_temp("lf", "a 1 2.5\n\nb 2 3\n");
  const std::string crlf = write_temp("crlf", "a 1 2.5\r\n\r\nb 2 3\r\n");
  for (const std::string& name : {lf, crlf}) {
    rec::InStream in;
    in.open_read(name, rec::EXIT_INPUT_OPEN);
    std::string t;
    std::int32_t i = 0;
    double r = 0;
    const std::initializer_list<rec::Item> items = {rec::Item::text(t, 2), rec::Item::integer(i),
                                                    rec::Item::real(r)};
    EXPECT_TRUE(rec::read_free(in, items).ok());
    // The text item is two characters wide, so t is "a " and brings its own blank; std::to_string
    // prints six decimals, which turns 2.5 into 2.500000.
    EXPECT_EQ(t + std::to_string(i) + " " + std::to_string(r), "a 1 2.500000");
    EXPECT_TRUE(rec::read_free(in, items).ok());
    EXPECT_EQ(t + std::to_string(i) + " " + std::to_string(r), "b 2 3.000000");
    EXPECT_EQ(rec::read_free(in, items).status, rec::ReadStatus::End);
    std::remove(name.c_str());
  }
}

TEST(InStream, OpenFailuresNameTheFile) {
  rec::InStream in;
  try {
    // The blanks around the name are not part of it: the message has to begin with the bare name.
    in.open_read(" no_such_file.txt ", rec::EXIT_INPUT_OPEN);
    FAIL() << "opened";
  } catch (const rec::RunError& e) {
    EXPECT_EQ(e.status(), rec::EXIT_INPUT_OPEN);
    // rfind with position 0 matches at the start or not at all, so this checks the beginning of
    // the message and leaves the rest of it free.
    EXPECT_EQ(std::string(e.what()).rfind("no_such_file.txt: cannot open input file", 0), 0u);
  }
  EXPECT_THROW(in.open_read("   ", rec::EXIT_INPUT_OPEN), rec::RunError);
  EXPECT_THROW(in.open_read(testing::TempDir(), rec::EXIT_INPUT_OPEN), rec::RunError);
  // After three failed opens the stream is still closed.
  EXPECT_FALSE(in.is_open());
}

TEST(OutStream, RecordsEndInCrLfAndOldContentsGo) {
  // The old text is longer than the 9 bytes written next, so any remainder of it would show up in
  // the comparison.
  const std::string name = write_temp("out", "old contents that are longer than the new ones\n");
  rec::OutStream out;
  out.open_new_or_old(name);
  out.write_record("first");
  // An empty record still writes its line end.
  out.write_record("");
  out.close();
  EXPECT_EQ(support::read_file(name), "first\r\n\r\n");
  out.open_replace(name);
  out.write_record("again");
  out.close();
  EXPECT_EQ(support::read_file(name), "again\r\n");
  // The failed open leaves the stream closed, which is why the write after it must throw too.
  EXPECT_THROW(out.open_replace(testing::TempDir()), rec::RunError);
  EXPECT_THROW(out.write_record("x"), rec::RunError);
  // Opened as new or old, a file keeps its old contents until its first record; replaced, it is
  // empty once closed; a missing file is created either way.
  out.open_new_or_old(name);
  out.close();
  EXPECT_EQ(support::read_file(name), "again\r\n");
  out.open_replace(name);
  out.close();
  EXPECT_EQ(support::read_file(name), "");
  std::remove(name.c_str());
  out.open_new_or_old(name);
  out.close();
  EXPECT_EQ(support::read_file(name), "");
  std::remove(name.c_str());
}

TEST(OutStream, NumberedStreamsAreClosedOnTheWayOut) {
  const std::string name = support::temp_path("streams_unit.txt");
  rec::output_unit(rec::UNIT_LOG).open_new_or_old(name);
  rec::output_unit(rec::UNIT_LOG).write_record("kept");
  // Addresses are compared: the constant and the number 31 must lead to the same stream object,
  // not to two streams on one unit.
  EXPECT_EQ(&rec::output_unit(rec::UNIT_LOG), &rec::output_unit(31));
  rec::close_all_outputs();
  EXPECT_FALSE(rec::output_unit(rec::UNIT_LOG).is_open());
  EXPECT_EQ(support::read_file(name), "kept\r\n");
  // The console is not among the streams that close_all_outputs closes.
  EXPECT_TRUE(rec::console().is_open());
  std::remove(name.c_str());
}

// A record may hold 64 MiB; one byte more ends the run naming the file and the record.
TEST(InStream, RecordsAreBoundedTo64MiB) {
  const std::string longest(rec::MAX_RECORD_BYTES, 'x');
  {
    // The limit counts the record without its line end: the second record has exactly 64 MiB
    // before a CR LF, the fourth as much before the end of the file. The inner block releases
    // these large copies before the next part builds its own.
    const auto r = records_of("a\n" + longest + "\r\nb\n" + longest);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1].size(), rec::MAX_RECORD_BYTES);
    EXPECT_EQ(r[3].size(), rec::MAX_RECORD_BYTES);
  }
  // The extra byte must be noticed both when a line end follows and when the file ends right after
  // it.
  for (const std::string& line_end : {std::string("\r\n"), std::string()}) {
    const std::string name = write_temp("too_long", "a\n" + longest + "y" + line_end);
    rec::InStream in;
    in.open_read(name, rec::EXIT_INPUT_OPEN);
    std::string_view r;
    // Reading the one-byte record first makes the long one number 2, the number the message must
    // give.
    ASSERT_TRUE(in.next_record(r));
    try {
      in.next_record(r);
      ADD_FAILURE() << "a record of 64 MiB and a byte was read";
    } catch (const rec::RunError& e) {
      EXPECT_EQ(e.status(), rec::EXIT_INPUT_CONTENT);
      EXPECT_EQ(std::string(e.what()).rfind(name + ": record 2: longer than 64 MiB", 0), 0u)
          << e.what();
    }
    std::remove(name.c_str());
  }
}

// Files read in several passes: a pipe is refused before it is opened (the open would block),
// a regular file opens, a directory keeps its own message.
TEST(InStream, ReadInPassesOnlyFromARegularFile) {
  const std::string fifo = support::temp_path("streams_fifo");
  // mkfifo fails when the path exists, so one left by an earlier run has to go first.
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  rec::InStream in;
  try {
    in.open_read_regular(fifo, rec::EXIT_INPUT_OPEN);
    ADD_FAILURE() << "a pipe was opened";
  } catch (const rec::RunError& e) {
    EXPECT_EQ(e.status(), rec::EXIT_INPUT_OPEN);
    EXPECT_EQ(std::string(e.what()), fifo +
                                         ": cannot open input file: it is a pipe, not a "
                                         "regular file, and it is read more than once");
  }
  std::remove(fifo.c_str());
  const std::string file = write_temp("regular", "a\n");
  // Blanks around the name are dropped here as well.
  in.open_read_regular(" " + file + " ", rec::EXIT_INPUT_OPEN);
  EXPECT_TRUE(in.is_open());
  in.close();
  std::remove(file.c_str());
  try {
    in.open_read_regular(testing::TempDir(), rec::EXIT_INPUT_OPEN);
    ADD_FAILURE() << "a directory was opened";
  } catch (const rec::RunError& e) {
    EXPECT_NE(std::string(e.what()).find("it is a directory"), std::string::npos) << e.what();
  }
}

// A file opened for replacing keeps its old contents until the new ones are complete and closed;
// an abandoned one keeps them for good. No temporary file stays in the folder either way.
class Replacing : public testing::Test {
 protected:
  // The names in the folder, or in its subfolder `sub`.
  std::set<std::string> names(const std::string& sub = "") const {
    std::set<std::string> s;
    // With the default empty `sub`, the joined path still means the folder itself.
    for (const auto& e : std::filesystem::directory_iterator(dir_.path() / sub)) {
      s.insert(e.path().filename().string());
    }
    return s;
  }
  std::string path(const std::string& name) const { return dir_.file(name); }
  // googletest builds a new fixture object for each test, so each starts with an empty folder.
  support::TempDir dir_{"replacing"};
};

TEST_F(Replacing, NewContentsAppearWholeAtClose) {
  const std::string name = path("out.txt");
  support::write_file(name, "old\n");
  // Owner read and write plus group read, set explicitly so that the check after close can tell
  // whether the new file took over the old one's permissions.
  std::filesystem::permissions(name, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  rec::OutStream out;
  out.open_replace(name);
  // 23 characters and CR LF make 25 bytes a record, 500,000 bytes in all.
  for (int i = 0; i < 20000; ++i) out.write_record("a record of some length");
  out.flush();
  EXPECT_EQ(support::read_file(name), "old\n");  // the records so far are in the temporary file
  // The two names are out.txt and the temporary file, which therefore lies in the same folder.
  EXPECT_EQ(names().size(), 2u);
  out.close();
  EXPECT_EQ(support::read_file(name).size(), 20000u * 25);
  EXPECT_EQ(names(), std::set<std::string>{"out.txt"});
  EXPECT_EQ(std::filesystem::status(name).permissions(), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_write |
                                                             std::filesystem::perms::group_read);
}

TEST_F(Replacing, AnAbandonedFileKeepsItsOldContents) {
  const std::string name = path("out.txt");
  support::write_file(name, "old\n");
  {
    rec::OutStream out;
    out.open_replace(name);
    out.write_record("never complete");
    out.flush();
    // close_quietly reports success and yet gives up the new contents; it takes close to put them
    // in place of the old.
    EXPECT_TRUE(out.close_quietly());
  }
  {
    rec::OutStream out;  // destroyed while open, as on an error path
    out.open_replace(name);
    out.write_record("never complete");
  }
  EXPECT_EQ(support::read_file(name), "old\n");
  EXPECT_EQ(names(), std::set<std::string>{"out.txt"});
}

// Through a symbolic link, the file it points to is replaced and the link stays.
TEST_F(Replacing, ThroughALinkTheTargetIsReplaced) {
  std::filesystem::create_directory(dir_.path() / "elsewhere");
  const std::string target = path("elsewhere/target.txt");
  support::write_file(target, "old\n");
  // A relative link target is resolved from the folder of the link, not from the working folder.
  std::filesystem::create_symlink("elsewhere/target.txt", dir_.path() / "link.txt");
  rec::OutStream out;
  out.open_replace(path("link.txt"));
  out.write_record("new");
  out.close();
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.path() / "link.txt"));
  EXPECT_EQ(support::read_file(target), "new\r\n");
  EXPECT_EQ(names(), (std::set<std::string>{"elsewhere", "link.txt"}));
  // The target's own folder is listed too, since a temporary file could have been left there
  // instead of beside the link.
  EXPECT_EQ(names("elsewhere"), std::set<std::string>{"target.txt"});
}

// A device is written in place: nothing is created beside it.
TEST_F(Replacing, ADeviceIsWrittenInPlace) {
  std::filesystem::create_symlink("/dev/null", dir_.path() / "null");
  rec::OutStream out;
  out.open_replace(path("null"));
  out.write_record("gone");
  out.close();
  // Had the device been replaced like a regular file, a plain file would now stand where the link
  // was.
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.path() / "null"));
  EXPECT_EQ(names(), std::set<std::string>{"null"});
}

}  // namespace
