// Pedigree file intake: three passes that code every individual and every real parent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pedigree/runstate.hpp"
#include "records/error.hpp"
#include "records/streams.hpp"

// Thrown by READ_PEDIGREE_FILE, after its last log line, when NANIM exceeds MAXANIM (status 5):
// the run driver lets it end the run in the ordering step, whose walk needs those rows.
struct PEDIGREE_ROWS_EXCEEDED : rec::RunError {
  explicit PEDIGREE_ROWS_EXCEEDED(const std::string& message)
      : rec::RunError(rec::EXIT_TOO_MANY_ANIMALS, message) {}
};

// How the two passes that code individuals read their records ahead of the table work: on a
// thread of their own (automatic: for large files on a machine with more than one core), and
// how many records they hand over at a time. Only the speed depends on it.
struct IntakeReading {
  enum class Thread { Automatic, Never, Always };
  Thread thread = Thread::Automatic;
  std::size_t block = 256;
};

// Step 5 of the run: reads PEDFILE on stream 11 in three passes, fills IDTABLE and PED, sets
// NFIELDS, NREC, MAXANIM, NPARNOREC and NANIM, creates IPED; writes the two console progress
// lines and every log line of the intake. Throws PEDIGREE_ROWS_EXCEEDED when NANIM exceeds
// MAXANIM.
void READ_PEDIGREE_FILE(RUNSTATE_T& RS);
// The same, reading ahead as `reading` says.
void READ_PEDIGREE_FILE(RUNSTATE_T& RS, const IntakeReading& reading);

// Counts the fields of the first line of the open file `in` (its first 1000 characters) into
// `n`, and rewinds the file.
void GETNUMBERFIELDSINRECORD(rec::InStream& in, std::int32_t& n);

// True when the parent ID `ANIMAL` (25 characters) is a real parent under the unknown-parent
// settings; writes only RS.GENGRANIM.
bool REALPARENT(RUNSTATE_T& RS, std::string_view ANIMAL);
