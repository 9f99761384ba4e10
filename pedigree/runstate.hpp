// The data of one run: the settings of the instruction file and everything the phases share.
//
// Arrays that the run indexes from 1 keep an unused element 0, so that element i is code i;
// arrays indexed from 0 (F, GEN, ECG) use element 0 as the unknown parent's slot.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pedigree/widths.hpp"
#include "tables/modtable.hpp"

// A coded pedigree: `rows` rows of (sire, dam) codes, rows 1..rows, 0 for an unknown parent;
// row 0 exists and holds (0, 0).
struct PEDTABLE_T {
  std::int32_t rows = 0;
  std::vector<std::int32_t> cells;  // (sire, dam) of row i at 2i and 2i + 1

  // Gives the table `n` rows (none when n is negative), every element 0.
  void create(std::int32_t n) {
    rows = n > 0 ? n : 0;
    cells.assign(2 * (static_cast<std::size_t>(rows) + 1), 0);
  }
  // Element (row i, column k): k = 1 the sire, k = 2 the dam.
  std::int32_t& operator()(std::int32_t i, int k) { return cells[2 * std::size_t(i) + (k - 1)]; }
  std::int32_t operator()(std::int32_t i, int k) const {
    return cells[2 * std::size_t(i) + (k - 1)];
  }
};

// A table of 64-bit reals stored column after column, rows and columns from 1.
struct REALTABLE_T {
  std::int32_t rows = 0, cols = 0;
  std::vector<double> cells;

  // Gives the table `r` rows and `c` columns, every element 0.
  void create(std::int32_t r, std::int32_t c) {
    rows = r > 0 ? r : 0;
    cols = c > 0 ? c : 0;
    cells.assign(std::size_t(rows) * std::size_t(cols), 0.0);
  }
  bool allocated() const { return cols > 0; }
  double& operator()(std::int32_t r, std::int32_t c) {
    return cells[std::size_t(c - 1) * std::size_t(rows) + std::size_t(r - 1)];
  }
  double operator()(std::int32_t r, std::int32_t c) const {
    return cells[std::size_t(c - 1) * std::size_t(rows) + std::size_t(r - 1)];
  }
};

// The settings of the instruction file; texts are blank-padded to their width (widths.hpp).
struct INSTRUCTIONS_T {
  std::string PEDFILE;           // LENFILE: pedigree file name
  std::int32_t FIELDANIM = 0;    // field of the individual's ID in a pedigree record
  std::int32_t FIELDSIRE = 0;    // field of the sire's ID
  std::int32_t FIELDDAM = 0;     // field of the dam's ID
  std::string GROUPFILE;         // LENFILE: the group (individuals in the mean-kinship calculation)
  std::string INDIVFILE;         // LENFILE: individuals for which mean kinship is calculated
  bool CALCINBR = false;         // true: compute inbreeding; false: read it from INBRFILE
  std::string INBRFILE;          // LENFILE: file with inbreeding coefficients
  std::int32_t FIELDINBRID = 0;  // field of the ID in an inbreeding-file record
  std::int32_t FIELDINBR = 0;    // field of the coefficient in an inbreeding-file record
  std::int32_t BASEPOPTYPE = 0;  // 1 single base population, 2 multiple, 0 neither keyword
  std::string UNKNOWNCODE;       // LENID: the code of every unknown parent ("single")
  std::string MARKER;            // 1: the character marking an unknown parent ("multiple")
  bool MARKERLEFT = false;       // true: MARKERPOS counts from the left end of the ID
  std::int32_t MARKERPOS = 0;    // 1-based position of MARKER in the ID
  std::string AVRELFILE;         // LENFILE: result file of mean kinship per individual
  std::string POPAVRELFILE;      // LENFILE: result file of mean kinship per group member
  std::int32_t NQUANT = 0;       // number of quantile classes
  std::string LOGFILE;           // LENFILE: log file name
  std::int32_t NGEN = 0;         // generations of ancestors kept; > 0 truncates
};

// Everything the run's routines share; created by the driver and alive until the process ends.
struct RUNSTATE_T {
  // Settings.
  std::string INSTRFILE;  // LENFILE: path of the instruction file (command-line argument 1)
  INSTRUCTIONS_T INS;     // the settings of the instruction file

  // Log and ID table.
  std::int32_t LOGUNIT = 0;  // stream number of the log: 31 once it is open
  TABLECHAR_T IDTABLE;       // individual ID to ID-table entry number and back
  std::string IDBUF;         // LENID: the ID being read, tested, looked up or written

  // Pedigree.
  std::vector<std::string> PEDIGREERECORD;  // fields of the current record, from 1 (LENID each;
                                            // empty until a record gives one a value)
  std::int32_t NFIELDS = 0;                 // fields per pedigree record
  std::int32_t NREC = 0;                    // records of the pedigree, less one per duplicate
  std::int32_t MAXANIM = 0;                 // rows of PED, IPED and IPEDTRUNC
  std::int32_t NPARNOREC = 0;               // parents without a record of their own
  std::int32_t NANIM = 0;                   // coded individuals: NREC + NPARNOREC
  PEDTABLE_T PED;                           // in ID-table entry numbers
  std::vector<std::int32_t> NEW2OLD;        // 1..NANIM: ordered code to ID-table entry number
  std::vector<std::int32_t> OLD2NEW;        // 1..NANIM: ID-table entry number to ordered code
  PEDTABLE_T IPED;                          // PED in ordered codes
  PEDTABLE_T IPEDTRUNC;                     // the pedigree of every result
  std::int32_t NANIMTRUNC = 0;              // individuals in IPEDTRUNC
  std::string GENGRANIM;                    // LENID: REALPARENT's working copy of the tested ID

  // Lists.
  std::vector<std::int32_t> INCL_AV;  // 1..: the group; first NG entries used
  std::int32_t NG = 0;
  std::vector<std::int32_t> COMP_AV;  // 1..: individuals for which mean kinship is calculated
  std::int32_t NC = 0;
  std::int32_t NINMK = 0;          // NG + NC
  std::vector<std::int32_t> INMK;  // 1..NINMK: the individuals of interest (truncation only)

  // Results (N = NANIMTRUNC when created).
  // 0..N: inbreeding coefficients, element 0 the unknown parent's. By design F(0) is not 0 all
  // along: the inbreeding walk leaves it at -1, and the routines that read F for unknown parents
  // (the D diagonal and the mean kinship) set it to 0 before they do; coefficients read from a
  // file leave it 0.
  std::vector<double> F;
  std::vector<std::int32_t> GEN;  // 0..N: generation numbers
  std::vector<std::int32_t> NCG;  // 1..N: numbers of complete generations
  std::vector<double> ECG;        // 0..N: equivalent complete generations
  std::int32_t NGENPED = 0;       // generations in the pedigree
  std::vector<double> DI;         // 1..N: diagonal of D
  std::vector<double> QUANTILES;  // 1..NQUANT: upper class boundaries of mean kinship
  REALTABLE_T AVREL;              // NC x 3: individual mean kinship in column 1
  REALTABLE_T POPAVREL;           // NG x 2: group members' mean kinship and list positions
  double POPMK = 0.0;             // population mean kinship
};

// The ID of ordered code `code` (1..NANIM), as the ID table holds it: LENID characters,
// blank-padded. Reads NEW2OLD and IDTABLE.
inline std::string_view ordered_id(const RUNSTATE_T& RS, std::int32_t code) {
  return GET_TABLECHAR_T(RS.IDTABLE, RS.NEW2OLD[static_cast<std::size_t>(code)]);
}
