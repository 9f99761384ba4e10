// The run driver: the steps of a run in their order.
#include "driver/driver.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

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

// True when the names `a` and `b` are one file: the same file when both exist (a symbolic link,
// a hard link or another spelling of the path counts), else the same path once each is made
// absolute with its symbolic links followed (a link to a file not yet there included).
bool same_file(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code ea, eb;
  const bool has_a = fs::exists(a, ea), has_b = fs::exists(b, eb);
  if (has_a && has_b) return fs::equivalent(a, b, ea) && !ea;
  if (has_a || has_b) return false;
  // Where a name leads: its links followed while they point to one another (40 at most, as
  // systems allow), then the existing part of the path resolved.
  const auto resolved = [](fs::path p) {
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
      const fs::path to = fs::read_symlink(p, ec);
      if (ec) break;
      p = to.is_absolute() ? to : p.parent_path() / to;
    }
    const fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return ec ? fs::path() : r;
  };
  const fs::path ra = resolved(a), rb = resolved(b);
  return !ra.empty() && ra == rb;
}

// A file of the run, by the name it is opened with, for the error reports: what it is and the
// instruction line that names it (0 for the instruction file and the fixed names).
struct RunFile {
  std::string name;
  const char* what;
  int line;
};

// Before anything is written: a run never writes over one of its own inputs, and the log never
// shares its file with another output. Every output (the log, the two result files,
// "CDH_InbrCoef.txt" when the coefficients are computed, "CDH_pedigree.txt") is compared with
// every input (the instruction file, the pedigree, the two lists, the inbreeding file when it is
// read), then the log with every other output; a match ends the run with EXIT_INSTRUCTIONS,
// unless the shared file is a device or a pipe.
// Result files that share a name with each other or with the fixed names are allowed: the one
// written later replaces the earlier.
void refuse_clashing_outputs(const RUNSTATE_T& RS) {
  const INSTRUCTIONS_T& I = RS.INS;
  const auto named = [](const std::string& name, const char* what, int line) {
    return RunFile{std::string(rec::trim(name)), what, line};
  };
  std::vector<RunFile> inputs = {named(RS.INSTRFILE, "the instruction file", 0),
                                 named(I.PEDFILE, "the pedigree file", 1),
                                 named(I.GROUPFILE, "the group list file", 3),
                                 named(I.INDIVFILE, "the individual list file", 4)};
  if (!I.CALCINBR) inputs.push_back(named(I.INBRFILE, "the inbreeding file", 5));
  std::vector<RunFile> outputs = {named(I.LOGFILE, "the log file", 9),
                                  named(I.AVRELFILE, "the result file", 7),
                                  named(I.POPAVRELFILE, "the result file", 7)};
  if (I.CALCINBR) outputs.push_back({"CDH_InbrCoef.txt", "the output file", 0});
  outputs.push_back({"CDH_pedigree.txt", "the output file", 0});
  const RunFile& log = outputs.front();

  // A device or a pipe holds no data that a write could destroy: /dev/null may take several
  // outputs, as it may take an output and be read as an empty input.
  const auto same = [](const RunFile& x, const RunFile& y) {
    if (x.name.empty() || y.name.empty() || !same_file(x.name, y.name)) return false;
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(x.name, ec);
    return !std::filesystem::exists(st) || std::filesystem::is_regular_file(st);
  };
  const auto refuse = [&](const RunFile& out, const RunFile& other, const char* why) {
    std::string where = out.line ? "instruction line " + std::to_string(out.line) + ": " : "";
    std::string other_line =
        other.line ? " (instruction line " + std::to_string(other.line) + ")" : std::string();
    rec::fail(rec::EXIT_INSTRUCTIONS, std::string(rec::trim(RS.INSTRFILE)) + ": " + where +
                                          out.what + " " + out.name + " is " + other.what +
                                          other_line + "; " + why);
  };
  for (const RunFile& out : outputs) {
    for (const RunFile& in : inputs) {
      if (same(out, in)) {
        refuse(out, in,
               &out == &log ? "writing the log would destroy it" : "writing it would destroy it");
      }
    }
  }
  for (std::size_t k = 1; k < outputs.size(); ++k) {
    if (!same(log, outputs[k])) continue;
    const std::string what = std::string(outputs[k].what) + " " + outputs[k].name;
    refuse(log, {outputs[k].name, what.c_str(), outputs[k].line},
           "the log would be written into the same file");
  }
}

// Step 3: the log on stream 31, its old contents replaced, and its header.
void open_log(RUNSTATE_T& RS) {
  RS.LOGUNIT = rec::UNIT_LOG;
  require_file_name(RS, RS.INS.LOGFILE, 9, rec::EXIT_OUTPUT,
                    "the log file name is blank, so the log cannot be created");
  refuse_clashing_outputs(RS);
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
// naming one individual on the cycle.
void order_pedigree(RUNSTATE_T& RS, const std::optional<PEDIGREE_ROWS_EXCEEDED>& rows_exceeded) {
  console_line(" Sorting pedigree records...");
  if (rows_exceeded) throw *rows_exceeded;
  try {
    GETORDER(RS.PED, RS.NANIM, 0, RS.NEW2OLD, &RS.OLD2NEW);
  } catch (const PEDIGREE_CYCLE& cycle) {
    const std::string id(rec::trim_right(GET_TABLECHAR_T(RS.IDTABLE, cycle.code)));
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

// Step 7, first half: the group.
void read_group_list(RUNSTATE_T& RS) {
  log_blank(RS);
  console_line(" Reading individuals in mean kinship calculation...");
  log_line(RS, " === Individuals in mean kinship calculations ===");
  require_file_name(RS, RS.INS.GROUPFILE, 3, rec::EXIT_INPUT_OPEN,
                    "the group list file name is blank");
  READ_GROUP_LIST(RS);
}

// Step 7, second half: the individuals for which mean kinship is calculated; then the group is
// checked against the number of quantile classes.
void read_individual_list(RUNSTATE_T& RS) {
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
  COMPUTE_GENERATION_STATISTICS(RS);
}

// Step 11: the diagonal of D from F.
void compute_d_diagonal(RUNSTATE_T& RS) {
  console_line(" Calculating elements of D matrix...");
  COMPUTE_D_DIAGONAL(RS);
}

// Step 12: the group members' mean kinship, the population mean kinship and the quantile boundaries
// (logged), and the group result file.
void group_mean_kinship(RUNSTATE_T& RS) {
  console_line(" Calculating population mean kinship and quantiles ...");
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

// Runs one step of the run. Memory running out in it ends the run with EXIT_MEMORY and a message
// that names the step: `file`, when the step reads or writes one, and what the step is `doing`.
template <class Step>
void in_step(std::string_view file, const char* doing, Step&& step) {
  const auto out_of_memory = [&](const std::string& detail) {
    const std::string_view name = rec::trim(file);
    rec::fail(rec::EXIT_MEMORY, (name.empty() ? std::string() : std::string(name) + ": ") +
                                    "out of memory while " + doing + detail);
  };
  try {
    step();
  } catch (const std::bad_alloc&) {
    out_of_memory("");
  } catch (const std::length_error&) {
    out_of_memory(": an array is too large");
  } catch (const rec::RunError& e) {
    // A structure that reports its own lack of memory: the step is named before its report.
    if (e.status() != rec::EXIT_MEMORY) throw;
    out_of_memory(std::string(" (") + e.what() + ")");
  }
}

}  // namespace

void CORVINDALHEMPRY(RUNSTATE_T& RS, int argc, const char* const* argv) {
  const INSTRUCTIONS_T& I = RS.INS;
  const auto run = [&RS](std::string_view file, const char* doing, void (*step)(RUNSTATE_T&)) {
    in_step(file, doing, [&] { step(RS); });
  };
  // 1. The instruction file's path.
  take_command_line(RS, argc, argv);
  // 2. The instructions, echoed on the console.
  run(RS.INSTRFILE, "reading the instruction file", READINSTRUCTIONS);
  // 3. The log and its header.
  run(I.LOGFILE, "opening the log", open_log);
  // 4. The ID table.
  run("", "creating the ID table", create_id_table);
  // 5. The pedigree, coded by ID-table entry number.
  std::optional<PEDIGREE_ROWS_EXCEEDED> rows_exceeded;
  in_step(I.PEDFILE, "reading the pedigree file", [&] { rows_exceeded = read_pedigree(RS); });
  // 6. Parents before offspring: ordered codes and IPED (or the stop of step 5).
  in_step("", "ordering the pedigree, parents before offspring",
          [&] { order_pedigree(RS, rows_exceeded); });
  // 7. The group and the individuals for which mean kinship is calculated.
  run(I.GROUPFILE, "reading the group list", read_group_list);
  run(I.INDIVFILE, "reading the individual list", read_individual_list);
  // 8. The pedigree as used (truncated when NGEN > 0) and the lists in its codes.
  run("", I.NGEN > 0 ? "truncating the pedigree" : "copying the pedigree as used",
      truncate_pedigree);
  // 9. Inbreeding coefficients, computed or read.
  if (I.CALCINBR) {
    run("", "computing the inbreeding coefficients", get_inbreeding);
  } else {
    run(I.INBRFILE, "reading the inbreeding file", get_inbreeding);
  }
  // 10. Generation statistics.
  run("", "computing the generation statistics", compute_generation_statistics);
  // 11. The diagonal of D.
  run("", "computing the diagonal of D", compute_d_diagonal);
  // 12. Group mean kinship and quantiles (before step 13, whose file uses the quantiles).
  run("", "computing the mean kinship of the group members", group_mean_kinship);
  // 13. Individual mean kinship.
  run("", "computing the mean kinship of the listed individuals", individual_mean_kinship);
  // 14. The pedigree as used, written out.
  run("CDH_pedigree.txt", "writing the pedigree as used", write_pedigree_as_used);
  // 15. End: the log stays open until the process ends.
}
