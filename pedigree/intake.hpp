// Pedigree file intake: three passes that code every individual and every real parent.
#pragma once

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

// Step 5 of the run: reads PEDFILE on stream 11 in three passes, fills IDTABLE and PED, sets
// NFIELDS, NREC, MAXANIM, NPARNOREC and NANIM, creates IPED; writes the two console progress
// lines and every log line of the intake. Throws PEDIGREE_ROWS_EXCEEDED when NANIM exceeds
// MAXANIM.
void READ_PEDIGREE_FILE(RUNSTATE_T& RS);

// Counts the fields of the first line of the open file `in` (its first 1000 characters) into
// `n`, and rewinds the file.
void GETNUMBERFIELDSINRECORD(rec::InStream& in, std::int32_t& n);

// True when the parent ID `ANIMAL` (25 characters) is a real parent under the unknown-parent
// settings; writes only RS.GENGRANIM.
bool REALPARENT(RUNSTATE_T& RS, std::string_view ANIMAL);
