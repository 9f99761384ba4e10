// Pedigree file intake read ahead in blocks, on a reader thread or not: every way of reading
// gives what the three passes give when each record is handled as soon as it is read, down to
// the slots of the ID table, the log lines and the error that ends the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <random>
#include <string>
#include <vector>

#include "pedigree/intake.hpp"
#include "phase_workdir.hpp"
#include "records/freeformat.hpp"
#include "records/text.hpp"
#include "support/failing_allocator.hpp"
#include "support/failing_threads.hpp"
#include "support/files.hpp"

namespace {

using support::write_file;

// The three passes, one record at a time, as they are written down: the reference. Every pass
// reads into the same PEDIGREERECORD, so a null field keeps the value read before it, across
// passes too; only the first read of all finds none, and a null ID, sire or dam field there ends
// the individuals pass at its first record.
void literal_intake(RUNSTATE_T& RS) {
  rec::InStream& in = rec::input_unit(rec::UNIT_INPUT);
  rec::OutStream& log = rec::output_unit(RS.LOGUNIT);
  in.open_read(RS.INS.PEDFILE, rec::EXIT_INPUT_OPEN);
  GETNUMBERFIELDSINRECORD(in, RS.NFIELDS);
  RS.PEDIGREERECORD.assign(static_cast<std::size_t>(RS.NFIELDS) + 1, std::string());
  std::vector<rec::Item> items;
  for (std::int32_t k = 1; k <= RS.NFIELDS; ++k) {
    items.push_back(rec::Item::text(RS.PEDIGREERECORD[static_cast<std::size_t>(k)], 25));
  }
  std::int32_t n = 0;
  const auto start = [&] {
    in.rewind();
    n = 0;
  };
  const auto next = [&] { return rec::read_free(in, items).ok() && ++n > 0; };
  const auto field = [&](std::int32_t f, const char* setting) {
    if (f < 1 || f > RS.NFIELDS) {
      rec::fail(rec::EXIT_INPUT_CONTENT, in.name() + ": record " + std::to_string(n) + ": " +
                                             setting + " " + std::to_string(f) +
                                             " is outside the " + std::to_string(RS.NFIELDS) +
                                             " field(s) of the pedigree records");
    }
    RS.IDBUF = RS.PEDIGREERECORD[static_cast<std::size_t>(f)];
  };
  const std::int32_t coded[3] = {RS.INS.FIELDANIM, RS.INS.FIELDSIRE, RS.INS.FIELDDAM};
  int null_at_first = -1;  // the first of the ID, sire and dam fields left null by record 1
  start();
  while (next()) {
    for (int k = 0; n == 1 && k < 3 && null_at_first < 0; ++k) {
      if (coded[k] >= 1 && coded[k] <= RS.NFIELDS &&
          RS.PEDIGREERECORD[static_cast<std::size_t>(coded[k])].empty()) {
        null_at_first = k;
      }
    }
  }
  RS.NREC = n;
  rec::write_free(log, {" Number of individuals with a record in the pedigree file: ", RS.NREC});
  RS.MAXANIM = static_cast<std::int32_t>(static_cast<float>(RS.NREC) * 1.1f);
  RS.PED.create(RS.MAXANIM);
  RS.IPED.create(RS.MAXANIM);
  rec::write_free(rec::console(), {" Reading & storing individuals from pedigree ..."});
  start();
  while (next()) {
    field(RS.INS.FIELDANIM, "FIELDANIM");
    if (n == 1 && null_at_first >= 0) {
      const char* names[3] = {"ID", "sire", "dam"};
      rec::fail(rec::EXIT_INPUT_CONTENT,
                in.name() + ": record 1: the " + names[null_at_first] + " field (field " +
                    std::to_string(coded[null_at_first]) +
                    ") is null, and the first record has no value before it to keep");
    }
    bool is_new = false;
    ADD_TABLECHAR_T(RS.IDTABLE, RS.IDBUF, nullptr, &is_new);
    if (!is_new) {
      rec::write_free(log, {" Duplicate ID in pedigree file. Check ", rec::trim_right(RS.IDBUF),
                            " in record ", n});
      --RS.NREC;
    }
  }
  rec::write_free(rec::console(), {" Reading & storing parents from pedigree ..."});
  RS.NPARNOREC = 0;
  start();
  while (next()) {
    field(RS.INS.FIELDANIM, "FIELDANIM");
    std::int32_t i = 0;
    ADD_TABLECHAR_T(RS.IDTABLE, RS.IDBUF, &i, nullptr);
    for (int column = 1; column <= 2; ++column) {
      field(column == 1 ? RS.INS.FIELDSIRE : RS.INS.FIELDDAM,
            column == 1 ? "FIELDSIRE" : "FIELDDAM");
      if (!REALPARENT(RS, RS.IDBUF)) continue;
      std::int32_t code = 0;
      bool is_new = false;
      ADD_TABLECHAR_T(RS.IDTABLE, RS.IDBUF, &code, &is_new);
      if (is_new) {
        rec::write_free(log, {column == 1 ? " Sire ID not in pedigree file. Check "
                                          : " Dam ID not in pedigree file. Check ",
                              rec::trim_right(RS.IDBUF), " in record ", n});
        ++RS.NPARNOREC;
      }
      RS.PED(i, column) = code;
    }
  }
  RS.NANIM = RS.NREC + RS.NPARNOREC;
  rec::write_free(log,
                  {" Number of parents without a record in the pedigree file: ", RS.NPARNOREC});
  rec::write_free(log, {" New number of individuals in pedigree: ", RS.NANIM});
  in.close();
  if (RS.NANIM > RS.MAXANIM) {
    rec::fail(rec::EXIT_TOO_MANY_ANIMALS,
              std::string(rec::trim(RS.INS.PEDFILE)) + ": " + std::to_string(RS.NANIM) +
                  " individuals coded but the pedigree tables hold " + std::to_string(RS.MAXANIM) +
                  " rows: " + std::to_string(RS.NPARNOREC) +
                  " parents without a record exceed the headroom for " + std::to_string(n) +
                  " records");
  }
}

// Everything an intake leaves: counts, tables, the ID table's slots and keys, the files written,
// and the error that ended it (status 0 when none did).
struct Outcome {
  std::int32_t nrec = 0, nparnorec = 0, nanim = 0, maxanim = 0;
  std::vector<std::int32_t> ped;
  std::int32_t tablesize = 0;
  std::vector<std::int32_t> slots;
  std::vector<std::string> keys;
  std::vector<std::string> log;
  std::string console;
  int status = 0;
  std::string message;
  bool operator==(const Outcome&) const = default;
};

class IntakeReadAhead : public phase_test::PhaseWorkdir {
 public:
  // Runs `intake` on the pedigree file `bytes` with an ID table of `initsize` slots.
  template <class Intake>
  Outcome run(const std::string& bytes, std::int32_t initsize, Intake intake) {
    TearDown();
    RS = RUNSTATE_T{};
    SetUp();
    RS.INS.PEDFILE = "ped.txt";
    RS.INS.FIELDANIM = 1;
    RS.INS.FIELDSIRE = 2;
    RS.INS.FIELDDAM = 3;
    RS.INS.BASEPOPTYPE = 1;
    RS.INS.UNKNOWNCODE = "0";
    RS.IDTABLE = CONSTRUCTOR_TABLECHAR_T(25, initsize);
    write_file("ped.txt", bytes);
    Outcome o;
    ::testing::internal::CaptureStdout();
    try {
      intake(RS);
    } catch (const rec::RunError& e) {
      o.status = e.status();
      o.message = e.what();
    } catch (const std::exception& e) {  // no end of a run: an outcome no intake may have
      o.status = -1;
      o.message = std::string("unexpected exception: ") + e.what();
    }
    rec::console().flush();
    o.console = ::testing::internal::GetCapturedStdout();
    o.nrec = RS.NREC;
    o.nparnorec = RS.NPARNOREC;
    o.nanim = RS.NANIM;
    o.maxanim = RS.MAXANIM;
    o.ped = RS.PED.cells;
    o.tablesize = RS.IDTABLE.TABLESIZE;
    for (std::size_t s = 0; s < RS.IDTABLE.ID.size(); ++s) o.slots.push_back(RS.IDTABLE.ID[s]);
    for (std::int32_t e = 1; e <= RS.IDTABLE.FILLED; ++e) {
      o.keys.emplace_back(GET_TABLECHAR_T(RS.IDTABLE, e));
    }
    o.log = log_lines();
    return o;
  }
};

// A random pedigree of `records` records: duplicate IDs, often in a row; parents with a record
// before or after their offspring, parents without one named by records close together,
// unknown parents; blank lines; `tail` at the end (for example an unreadable record).
std::string random_pedigree(std::uint32_t seed, int records, const std::string& tail) {
  std::mt19937 rng(seed);
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::string file;
  std::string last;
  for (int k = 1; k <= records; ++k) {
    std::string id = "I" + std::to_string(pick(records + records / 10 + 1));
    if (pick(20) == 0 && !last.empty()) id = last;  // a duplicate in the next record
    last = id;
    std::string parent[2];
    for (std::string& p : parent) {
      switch (pick(10)) {
        case 0:
        case 2:
          p = "0";
          break;
        case 1:  // without a record, named again soon
          p = "NOREC" + std::to_string(k / 8 + pick(2));
          break;
        default:
          p = "I" + std::to_string(pick(records + 1));
      }
    }
    file += id + (pick(2) ? " " : ",") + parent[0] + " " + parent[1] + "\n";
    if (pick(50) == 0) file += "\n";
  }
  return file + tail;
}

// A way of reading ahead, and whether the system refuses every thread meanwhile (as past a
// process limit), so that a pass that asks for its reader thread reads in turn instead.
struct Reading {
  const char* name;
  ::IntakeReading reading;
  bool threads_refused = false;
};

const std::vector<Reading>& readings() {
  using T = ::IntakeReading::Thread;
  static const std::vector<Reading> all = {
      {"automatic", {}},
      {"inline, blocks of 1", {T::Never, 1}},
      {"inline, 256", {T::Never, 256}},
      {"thread, blocks of 1", {T::Always, 1}},
      {"thread, 3", {T::Always, 3}},
      {"thread, 256", {T::Always, 256}},
      {"thread refused, 256", {T::Always, 256}, true},
  };
  return all;
}

// The intake, reading ahead as `r` says.
void read_as(RUNSTATE_T& rs, const Reading& r) {
  if (!r.threads_refused) return READ_PEDIGREE_FILE(rs, r.reading);
  const support::FailingThreadStarts refusing;
  const auto check = [&] { EXPECT_GT(refusing.refused(), 0) << r.name << ": no thread refused"; };
  try {
    READ_PEDIGREE_FILE(rs, r.reading);
  } catch (...) {
    check();
    throw;
  }
  check();
}

// Expects every way of reading to give the outcome of the literal passes.
void expect_same_as_literal(IntakeReadAhead& fixture, const std::string& file,
                            std::int32_t initsize, const std::string& what,
                            std::size_t smallest_block = 1) {
  const Outcome expected = fixture.run(file, initsize, literal_intake);
  for (const Reading& r : readings()) {
    if (r.reading.block < smallest_block) continue;
    const Outcome got = fixture.run(file, initsize, [&](RUNSTATE_T& rs) { read_as(rs, r); });
    EXPECT_TRUE(got == expected) << what << ", " << r.name << ": status " << got.status << " ["
                                 << got.message << "] expected " << expected.status << " ["
                                 << expected.message << "], " << got.log.size() << " log lines, "
                                 << expected.log.size() << " expected";
  }
}

// Small files in tables of a few slots: growth after any record, also inside a block, and the
// collision stop in the second pass (whose lines come after the count) or in the third.
TEST_F(IntakeReadAhead, SmallTablesGrowAndStopAsTheLiteralPasses) {
  int stops = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    const int records = 5 + static_cast<int>(seed * 7 % 60);
    const std::string file = random_pedigree(seed, records, seed % 4 == 0 ? "'unclosed 0 0\n" : "");
    for (const std::int32_t initsize : {2, 4, 64}) {
      expect_same_as_literal(*this, file, initsize,
                             "seed " + std::to_string(seed) + " size " + std::to_string(initsize));
      stops += run(file, initsize, literal_intake).status == rec::EXIT_COLLISIONS;
    }
  }
  EXPECT_GT(stops, 0);  // the cases reach the stop
}

// A file large enough for the automatic reading to take the thread, with the default table:
// it grows inside blocks, and many records are duplicates of the one before. (Blocks of a few
// records are left to the small files: a handover per record is slow.)
TEST_F(IntakeReadAhead, LargeFileAsTheLiteralPasses) {
  const std::string file = random_pedigree(77, 60000, "");
  ASSERT_GE(file.size(), std::size_t{1} << 20);
  expect_same_as_literal(*this, file, 5000, "60000 records", 200);
}

// A file of `records` records of four fields from `first`: random records (see random_pedigree)
// with a fourth field after the three.
std::string four_fields(const std::string& first, int records) {
  std::string file = first;
  for (const char c : random_pedigree(78, records, "")) {
    if (c == '\n' && !file.empty() && file.back() != '\n') file += " M";
    file += c;
  }
  return file;
}

// Errors keep their place among the log and console lines, in every way of reading ahead: a
// field outside the record or a null ID, sire or dam field at record 1, which end the
// individuals pass after the count line; a duplicate then the collision stop of that pass; too
// many parents without a record after every log line. Nulls elsewhere are no error.
TEST_F(IntakeReadAhead, ErrorsKeepTheirPlace) {
  std::string thirty;
  for (int k = 1; k <= 30; ++k)
    thirty += "A" + std::to_string(k) + " S" + std::to_string(k) + " 0\n";
  const std::string rest = "A2 S2 0\nA3 A2 S2\n";
  const std::string large = four_fields("DKSzN ,  , HoMjD78 , M\n", 50000);
  ASSERT_GE(large.size(), std::size_t{1} << 20);
  struct Case {
    const char* what;
    std::string file;
    std::int32_t anim = 1, sire = 2, dam = 3;
    int status;
    std::string message;  // how the message starts
    std::int32_t initsize = 5000;
  };
  const std::string null_at_1 = "ped.txt: record 1: the ";
  const std::vector<Case> cases = {
      {"parents without a record beyond the headroom", thirty, 1, 2, 3, rec::EXIT_TOO_MANY_ANIMALS,
       "ped.txt: 60 individuals coded"},
      {"FIELDANIM 0", thirty, 0, 2, 3, rec::EXIT_INPUT_CONTENT, "ped.txt: record 1: FIELDANIM 0"},
      {"FIELDANIM beyond the fields", thirty, 4, 2, 3, rec::EXIT_INPUT_CONTENT,
       "ped.txt: record 1: FIELDANIM 4"},
      {"FIELDANIM beyond the fields before a null", ",,0\n" + rest, 4, 2, 3,
       rec::EXIT_INPUT_CONTENT, "ped.txt: record 1: FIELDANIM 4"},
      {"null ID between commas", ",S1 0\n" + rest, 1, 2, 3, rec::EXIT_INPUT_CONTENT,
       null_at_1 + "ID field (field 1) is null"},
      {"null ID as 1*", "1* S1 0\n" + rest, 1, 2, 3, rec::EXIT_INPUT_CONTENT,
       null_at_1 + "ID field (field 1) is null"},
      {"null sire", "A1,,0\n" + rest, 1, 2, 3, rec::EXIT_INPUT_CONTENT,
       null_at_1 + "sire field (field 2) is null"},
      {"null sire after a slash", "A1 /\n" + rest, 1, 2, 3, rec::EXIT_INPUT_CONTENT,
       null_at_1 + "sire field (field 2) is null"},
      {"null sire and dam between commas: the first is named", "A1,,,M N O\n" + four_fields("", 20),
       1, 2, 3, rec::EXIT_INPUT_CONTENT, null_at_1 + "sire field (field 2) is null"},
      {"null sire and dam after a slash: the first is named", "A1 / M\n" + four_fields("", 20), 1,
       2, 3, rec::EXIT_INPUT_CONTENT, null_at_1 + "sire field (field 2) is null"},
      {"null dam after a slash", "A1 S1 /\n" + rest, 1, 2, 3, rec::EXIT_INPUT_CONTENT,
       null_at_1 + "dam field (field 3) is null"},
      {"null dam in the sire's column", "0 A1 ,, M\n" + four_fields("", 20), 2, 1, 3,
       rec::EXIT_INPUT_CONTENT, null_at_1 + "dam field (field 3) is null"},
      {"null field that no column reads", "A1 S1 0 ,, M\nS1 0 0 F\nA2 S1 A1 F\n", 1, 2, 3, 0, ""},
      {"nulls after the first record keep the value before", "A1 S1 0\n,,0\n1* 2*\nA2 /\n", 1, 2, 3,
       0, ""},
      // In a table of 2 slots, B118 finds no slot even after the table has grown once.
      {"duplicate, then too many collisions", "A0 0 0\nA0 0 0\nB118 0 0\n", 1, 2, 3,
       rec::EXIT_COLLISIONS, "too many collisions", 2},
      {"more than 1 MiB, null ID", large, 2, 3, 1, rec::EXIT_INPUT_CONTENT,
       null_at_1 + "ID field (field 2) is null"},
      {"more than 1 MiB, null sire", large, 1, 2, 3, rec::EXIT_INPUT_CONTENT,
       null_at_1 + "sire field (field 2) is null"},
      {"more than 1 MiB, null dam", large, 3, 1, 2, rec::EXIT_INPUT_CONTENT,
       null_at_1 + "dam field (field 2) is null"},
  };
  for (const Case& c : cases) {
    const auto with_fields = [&](auto intake) {
      return [&, intake](RUNSTATE_T& rs) {
        rs.INS.FIELDANIM = c.anim;
        rs.INS.FIELDSIRE = c.sire;
        rs.INS.FIELDDAM = c.dam;
        intake(rs);
      };
    };
    const Outcome expected = run(c.file, c.initsize, with_fields(literal_intake));
    ASSERT_EQ(expected.status, c.status) << c.what << ": " << expected.message;
    EXPECT_EQ(expected.message.rfind(c.message, 0), 0u) << c.what << ": " << expected.message;
    if (c.status == rec::EXIT_INPUT_CONTENT || c.status == rec::EXIT_COLLISIONS) {
      if (c.status == rec::EXIT_COLLISIONS) {
        ASSERT_EQ(expected.log.size(), 2u) << "no duplicate line";
      }
      // The individuals pass ended the run: the count line, that pass's lines and no more.
      ASSERT_EQ(expected.log.size(), 1u + std::count_if(expected.log.begin(), expected.log.end(),
                                                        [](const std::string& line) {
                                                          return line.find("Duplicate") !=
                                                                 std::string::npos;
                                                        }))
          << c.what;
      EXPECT_NE(expected.log.front().find("Number of individuals with a record"), std::string::npos)
          << expected.log.front();
      EXPECT_EQ(expected.console.find("parents"), std::string::npos) << c.what;
    }
    for (const Reading& r : readings()) {
      const Outcome got =
          run(c.file, c.initsize, with_fields([&](RUNSTATE_T& rs) { read_as(rs, r); }));
      EXPECT_TRUE(got == expected)
          << c.what << ", " << r.name << ": status " << got.status << " [" << got.message << "], "
          << got.log.size() << " log lines, " << expected.log.size() << " expected";
    }
  }
}

// The reader thread allocates nothing in a pass, whatever the size of its blocks, so that it
// takes no memory of its own (an allocator arena) beside the main thread's.
TEST_F(IntakeReadAhead, TheReaderThreadAllocatesNothing) {
  const std::string file = random_pedigree(5, 3000, "");
  for (const Reading& r : readings()) {
    if (r.reading.thread != ::IntakeReading::Thread::Always || r.threads_refused) continue;
    long elsewhere = -1;
    const Outcome o = run(file, 4, [&](RUNSTATE_T& rs) {
      const support::FailingAllocations counted;
      READ_PEDIGREE_FILE(rs, r.reading);
      elsewhere = counted.elsewhere();
    });
    EXPECT_EQ(o.status, 0) << r.name << ": " << o.message;
    EXPECT_EQ(elsewhere, 0) << r.name;
  }
}

}  // namespace
