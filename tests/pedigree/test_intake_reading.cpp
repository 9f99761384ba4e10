// Pedigree file intake read ahead in blocks, on a reader thread or not: every way of reading
// gives what the three passes give when each record is handled as soon as it is read, down to
// the slots of the ID table, the log lines and the error that ends the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pedigree/intake.hpp"
#include "phase_workdir.hpp"
#include "records/freeformat.hpp"
#include "records/text.hpp"
#include "support/failing_allocator.hpp"
#include "support/files.hpp"

namespace {

using support::write_file;

// The three passes, one record at a time, as they are written down: the reference.
void literal_intake(RUNSTATE_T& RS) {
  rec::InStream& in = rec::input_unit(rec::UNIT_INPUT);
  rec::OutStream& log = rec::output_unit(RS.LOGUNIT);
  in.open_read(RS.INS.PEDFILE, rec::EXIT_INPUT_OPEN);
  GETNUMBERFIELDSINRECORD(in, RS.NFIELDS);
  RS.PEDIGREERECORD.assign(static_cast<std::size_t>(RS.NFIELDS) + 1, std::string(25, ' '));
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
  start();
  while (next()) {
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

struct Reading {
  const char* name;
  ::IntakeReading reading;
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
  };
  return all;
}

// Expects every way of reading to give the outcome of the literal passes.
void expect_same_as_literal(IntakeReadAhead& fixture, const std::string& file,
                            std::int32_t initsize, const std::string& what,
                            std::size_t smallest_block = 1) {
  const Outcome expected = fixture.run(file, initsize, literal_intake);
  for (const Reading& r : readings()) {
    if (r.reading.block < smallest_block) continue;
    const Outcome got =
        fixture.run(file, initsize, [&](RUNSTATE_T& rs) { READ_PEDIGREE_FILE(rs, r.reading); });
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

// Errors of the table work keep their place: a field outside the record at record 1 after the
// count line; too many parents without a record after every log line.
TEST_F(IntakeReadAhead, ErrorsKeepTheirPlace) {
  std::string file;
  for (int k = 1; k <= 30; ++k) file += "A" + std::to_string(k) + " S" + std::to_string(k) + " 0\n";
  expect_same_as_literal(*this, file, 5000, "parents without a record beyond the headroom");
  for (const std::int32_t anim : {0, 4}) {
    const Outcome expected = [&] {
      return run(file, 5000, [&](RUNSTATE_T& rs) {
        rs.INS.FIELDANIM = anim;
        literal_intake(rs);
      });
    }();
    ASSERT_EQ(expected.status, rec::EXIT_INPUT_CONTENT);
    for (const Reading& r : readings()) {
      const Outcome got = run(file, 5000, [&](RUNSTATE_T& rs) {
        rs.INS.FIELDANIM = anim;
        READ_PEDIGREE_FILE(rs, r.reading);
      });
      EXPECT_TRUE(got == expected) << r.name << ": " << got.message;
    }
  }
}

// The reader thread allocates nothing in a pass, whatever the size of its blocks, so that it
// takes no memory of its own (an allocator arena) beside the main thread's.
TEST_F(IntakeReadAhead, TheReaderThreadAllocatesNothing) {
  const std::string file = random_pedigree(5, 3000, "");
  for (const Reading& r : readings()) {
    if (r.reading.thread != ::IntakeReading::Thread::Always) continue;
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
