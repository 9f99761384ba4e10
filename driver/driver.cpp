// The run driver: the steps of a run in their order.
#include "driver/driver.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "driver/instructions.hpp"
#include "kinship/inbreeding.hpp"
#include "kinship/meankinship.hpp"
#include "kinship/resultfiles.hpp"
#include "pedigree/generations.hpp"
#include "pedigree/inbreedingfile.hpp"
#include "pedigree/intake.hpp"
#include "pedigree/lists.hpp"
#include "pedigree/ordering.hpp"
#include "pedigree/pedigreefile.hpp"
#include "pedigree/truncation.hpp"
#include "records/error.hpp"
#include "records/freeformat.hpp"
#include "records/streams.hpp"
#include "records/text.hpp"
#include "tables/modtable.hpp"

namespace {

// Elements of an array indexed 0..n (element 0 unused where the array counts from 1); none
// beyond element 0 for a count below 1.
std::size_t one_based(std::int32_t n) {
  return static_cast<std::size_t>(std::max(n, 0)) + 1;
}

// Log and console records of the driver's own.
void log_line(const RUNSTATE_T& RS, std::string_view text) {
  rec::write_free(rec::output_unit(RS.LOGUNIT), {text});
}
void log_blank(const RUNSTATE_T& RS) {
  rec::write_free(rec::output_unit(RS.LOGUNIT), {});
}
void console_line(std::string_view text) {
  rec::write_free(rec::console(), {text});
}

// Step 1: the instruction file's path from argument 1, cut to LENFILE characters.
void take_command_line(RUNSTATE_T& RS, int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) {
    rec::fail(rec::EXIT_INSTRUCTIONS,
              "no instruction file given (usage: corvindalhempry INSTRUCTION_FILE)");
  }
  RS.INSTRFILE = rec::fit(argv[1], LENFILE);
}

// Ends the run with `status` when the file name `name`, from instruction line `line`, is blank:
// the message names the line rather than a file that has no name.
void require_file_name(const RUNSTATE_T& RS, std::string_view name, int line, int status,
                       std::string_view what) {
  if (!rec::trim(name).empty()) return;
  rec::fail(status, std::string(rec::trim(RS.INSTRFILE)) + ": instruction line " +
                        std::to_string(line) + ": " + std::string(what));
}

// Opening the log discards its old contents, so a log named like one of the run's input files
// would destroy that file (before it is read, for the pedigree and the lists): refuse it.
void refuse_log_over_input(const RUNSTATE_T& RS) {
  const std::filesystem::path log{std::string(rec::trim(RS.INS.LOGFILE))};
  struct Input {
    const std::string& name;
    int line;
    const char* what;
  };
  const Input inputs[] = {{RS.INSTRFILE, 0, "the instruction file"},
                          {RS.INS.PEDFILE, 1, "the pedigree file"},
                          {RS.INS.GROUPFILE, 3, "the group list file"},
                          {RS.INS.INDIVFILE, 4, "the individual list file"},
                          {RS.INS.INBRFILE, 5, "the inbreeding file"}};
  for (const Input& in : inputs) {
    const std::string name(rec::trim(in.name));
    std::error_code ec;
    if (name.empty() || !std::filesystem::equivalent(log, name, ec) || ec) continue;
    std::string where = in.line ? " (instruction line " + std::to_string(in.line) + ")" : "";
    rec::fail(rec::EXIT_INSTRUCTIONS,
              std::string(rec::trim(RS.INSTRFILE)) + ": instruction line 9: the log file " +
                  log.string() + " is " + in.what + where + "; writing the log would destroy it");
  }
}

// Step 3: the log on stream 31, its old contents replaced, and its header.
void open_log(RUNSTATE_T& RS) {
  RS.LOGUNIT = rec::UNIT_LOG;
  require_file_name(RS, RS.INS.LOGFILE, 9, rec::EXIT_OUTPUT,
                    "the log file name is blank, so the log cannot be created");
  refuse_log_over_input(RS);
  rec::output_unit(RS.LOGUNIT).open_new_or_old(RS.INS.LOGFILE);
  WRITEHEADERLOGFILE(RS);
}

// Step 4: the ID table of IDs of LENID characters, at its default size.
void create_id_table(RUNSTATE_T& RS) {
  log_line(RS, " === Pedigree file ===");
  RS.IDTABLE = CONSTRUCTOR_TABLECHAR_T(static_cast<std::int32_t>(LENID));
}

// Step 5: the pedigree file, coded into IDTABLE and PED (its own progress lines and counts).
// More coded individuals than the pedigree tables have rows are found at the end of the intake;
// that stop is returned, for step 6 to end the run with.
std::optional<PEDIGREE_ROWS_EXCEEDED> read_pedigree(RUNSTATE_T& RS) {
  require_file_name(RS, RS.INS.PEDFILE, 1, rec::EXIT_INPUT_OPEN, "the pedigree file name is blank");
  try {
    READ_PEDIGREE_FILE(RS);
  } catch (const PEDIGREE_ROWS_EXCEEDED& stop) {
    return stop;
  }
  return std::nullopt;
}

// Step 6: parents before offspring. Data contract: PED rows 1..NANIM in ID-table entry numbers;
// leaves NEW2OLD, OLD2NEW and IPED (every row beyond NANIM 0) in ordered codes. The stop of
// step 5, when there is one, ends the run here, before the walk; a cyclic pedigree ends it
// naming one individual on the cycle on standard error and in the log.
void order_pedigree(RUNSTATE_T& RS, const std::optional<PEDIGREE_ROWS_EXCEEDED>& rows_exceeded) {
  console_line(" Sorting pedigree records...");
  if (rows_exceeded) throw *rows_exceeded;
  try {
    GETORDER(RS.PED, RS.NANIM, 0, RS.NEW2OLD, &RS.OLD2NEW);
  } catch (const PEDIGREE_CYCLE& cycle) {
    // The log line fits on one record whatever the ID's length.
    const std::string id(rec::trim_right(GET_TABLECHAR_T(RS.IDTABLE, cycle.code)));
    rec::write_free(rec::output_unit(RS.LOGUNIT),
                    {" ERROR: cyclic pedigree: ", id, " is its own ancestor"});
    rec::fail(rec::EXIT_INPUT_CONTENT, std::string(rec::trim(RS.INS.PEDFILE)) +
                                           ": cyclic pedigree: individual " + id +
                                           " is its own ancestor");
  }
  std::fill(RS.IPED.cells.begin(), RS.IPED.cells.end(), 0);
  for (std::int32_t i = 1; i <= RS.NANIM; ++i) {
    const std::int32_t o = RS.NEW2OLD[i];
    for (int k = 1; k <= 2; ++k) {
      if (RS.PED(o, k) != 0) RS.IPED(i, k) = RS.OLD2NEW[RS.PED(o, k)];
    }
  }
}

// Step 7: the group and the individuals for which mean kinship is calculated.
void read_lists(RUNSTATE_T& RS) {
  log_blank(RS);
  console_line(" Reading individuals in mean kinship calculation...");
  log_line(RS, " === Individuals in mean kinship calculations ===");
  require_file_name(RS, RS.INS.GROUPFILE, 3, rec::EXIT_INPUT_OPEN,
                    "the group list file name is blank");
  READ_GROUP_LIST(RS);
  console_line(" Reading individuals for which mean kinship is calculated...");
  require_file_name(RS, RS.INS.INDIVFILE, 4, rec::EXIT_INPUT_OPEN,
                    "the individual list file name is blank");
  READ_INDIVIDUAL_LIST(RS);
  RS.NINMK = RS.NG + RS.NC;
  CHECK_GROUP_LIST(RS);
}

// Step 8: IPEDTRUNC from IPED, truncated to NGEN generations of ancestors when NGEN > 0; then both
// lists recoded from ID-table entry numbers into the codes of IPEDTRUNC.
void truncate_pedigree(RUNSTATE_T& RS) {
  log_blank(RS);
  log_line(RS, " === Removing redundant generations of ancestors ===");
  RS.NANIMTRUNC = RS.NANIM;
  RS.IPEDTRUNC = RS.IPED;
  if (RS.INS.NGEN > 0) {
    RS.INMK.assign(one_based(RS.NINMK), 0);
    for (std::int32_t k = 1; k <= RS.NG; ++k) RS.INMK[k] = RS.INCL_AV[k];
    for (std::int32_t k = 1; k <= RS.NC; ++k) RS.INMK[RS.NG + k] = RS.COMP_AV[k];
    TRUNCATEPEDIGREE(RS.IPEDTRUNC, RS.NANIMTRUNC, RS.INMK, RS.NINMK, RS.OLD2NEW, RS.NEW2OLD,
                     RS.INS.NGEN);
    const std::int32_t removed = RS.NANIM - RS.NANIMTRUNC;
    if (removed == 0) {
      log_line(RS, " No ancestors found to remove ");
    } else {
      rec::write_free(rec::output_unit(RS.LOGUNIT), {" Number of ancestors removed: ", removed});
    }
  } else {
    log_line(RS, " All ancestors included in calculation of mean kinship ");
  }
  log_blank(RS);
  for (std::int32_t i = 1; i <= RS.NG; ++i) RS.INCL_AV[i] = RS.OLD2NEW[RS.INCL_AV[i]];
  for (std::int32_t i = 1; i <= RS.NC; ++i) RS.COMP_AV[i] = RS.OLD2NEW[RS.COMP_AV[i]];
}

// Step 9: F(0..NANIMTRUNC) computed (and written to "CDH_InbrCoef.txt") or read from INBRFILE.
void get_inbreeding(RUNSTATE_T& RS) {
  console_line(" Retrieving inbreeding coefficients...");
  log_line(RS, " === Inbreeding coefficients ===");
  RS.F.assign(one_based(RS.NANIMTRUNC), 0.0);
  if (RS.INS.CALCINBR) {
    MEUWISSENLUO_IN_MEM(RS, RS.NANIMTRUNC, RS.IPEDTRUNC);
    WRITE_F(RS, RS.NANIMTRUNC);
  } else {
    require_file_name(RS, RS.INS.INBRFILE, 5, rec::EXIT_INPUT_OPEN,
                      "the inbreeding file name is blank");
    READ_INBREEDING_FILE(RS);
  }
}

// Step 10: generation numbers, complete and equivalent complete generations, logged counts.
void compute_generation_statistics(RUNSTATE_T& RS) {
  log_blank(RS);
  log_line(RS, " === Results ===");
  const std::size_t n = one_based(RS.NANIMTRUNC);
  RS.GEN.assign(n, 999);
  RS.ECG.assign(n, 0.0);
  RS.ECG[0] = -1.0;
  RS.NCG.assign(n, 999);
  COMPUTE_GENERATION_STATISTICS(RS);
}

// Step 11: the diagonal of D from F.
void compute_d_diagonal(RUNSTATE_T& RS) {
  console_line(" Calculating elements of D matrix...");
  RS.DI.assign(one_based(RS.NANIMTRUNC), 0.0);
  COMPUTE_D_DIAGONAL(RS);
}

// Step 12: the group members' mean kinship, the population mean kinship and the quantile boundaries
// (logged), and the group result file.
void group_mean_kinship(RUNSTATE_T& RS) {
  console_line(" Calculating population mean kinship and quantiles ...");
  RS.QUANTILES.assign(one_based(RS.INS.NQUANT), 0.0);
  COMP_POP_AV_PED_REL(RS, RS.IPEDTRUNC, RS.NANIMTRUNC, RS.INCL_AV, RS.NG);
  require_file_name(RS, RS.INS.POPAVRELFILE, 7, rec::EXIT_OUTPUT,
                    "the name of the file with mean kinship per group member is blank");
  WRITE_POP_AV_REL(RS, RS.NG);
}

// Step 13: each listed individual's mean kinship with the group, and the individual result file.
void individual_mean_kinship(RUNSTATE_T& RS) {
  console_line(" Calculating individual mean kinships ...");
  COMP_AV_PED_REL(RS, RS.IPEDTRUNC, RS.NANIMTRUNC, RS.INCL_AV, RS.NG, RS.COMP_AV, RS.NC);
  require_file_name(RS, RS.INS.AVRELFILE, 7, rec::EXIT_OUTPUT,
                    "the name of the file with mean kinship per individual is blank");
  WRITE_AV_REL(RS, RS.NC);
}

// Step 14: "CDH_pedigree.txt", the pedigree as used.
void write_pedigree_as_used(RUNSTATE_T& RS) {
  WRITE_TRUNCATED_PEDIGREE(RS, RS.IPEDTRUNC, RS.NANIMTRUNC);
}

}  // namespace

void CORVINDALHEMPRY(RUNSTATE_T& RS, int argc, const char* const* argv) {
  // 1. The instruction file's path.
  take_command_line(RS, argc, argv);
  // 2. The instructions, echoed on the console.
  READINSTRUCTIONS(RS);
  // 3. The log and its header.
  open_log(RS);
  // 4. The ID table.
  create_id_table(RS);
  // 5. The pedigree, coded by ID-table entry number.
  const std::optional<PEDIGREE_ROWS_EXCEEDED> rows_exceeded = read_pedigree(RS);
  // 6. Parents before offspring: ordered codes and IPED (or the stop of step 5).
  order_pedigree(RS, rows_exceeded);
  // 7. The group and the individuals for which mean kinship is calculated.
  read_lists(RS);
  // 8. The pedigree as used (truncated when NGEN > 0) and the lists in its codes.
  truncate_pedigree(RS);
  // 9. Inbreeding coefficients, computed or read.
  get_inbreeding(RS);
  // 10. Generation statistics.
  compute_generation_statistics(RS);
  // 11. The diagonal of D.
  compute_d_diagonal(RS);
  // 12. Group mean kinship and quantiles (before step 13, whose file uses the quantiles).
  group_mean_kinship(RS);
  // 13. Individual mean kinship.
  individual_mean_kinship(RS);
  // 14. The pedigree as used, written out.
  write_pedigree_as_used(RS);
  // 15. End: the log stays open until the process ends.
}
