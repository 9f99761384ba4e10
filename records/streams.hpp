// Text streams: sequential record input, CR LF record output, and the program's numbered streams.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace rec {

// Stream numbers that the run uses (numbered streams are process-wide, as files are).
constexpr int UNIT_INSTRUCTIONS = 10;  // the instruction file
constexpr int UNIT_INPUT = 11;         // pedigree, group list, individual list, inbreeding file
constexpr int UNIT_LOG = 31;           // the log
constexpr int UNIT_RESULT = 991;       // each result file in turn

// The longest record a file may hold, line end excluded: 64 MiB.
constexpr std::size_t MAX_RECORD_BYTES = std::size_t(64) << 20;

// Sequential reader of text records: a record ends at LF, a CR before it is dropped, and a
// last line without a line end is a record too. A record longer than MAX_RECORD_BYTES throws
// RunError(EXIT_INPUT_CONTENT, ...) naming the file and the record, so that a file without line
// ends (a device, a damaged export) cannot grow the buffer until memory runs out.
class InStream {
 public:
  InStream() = default;
  ~InStream();
  InStream(const InStream&) = delete;
  InStream& operator=(const InStream&) = delete;

  // Opens an existing file for reading (leading and trailing blanks are not part of the name);
  // throws RunError(fail_status, ...) naming the file when it cannot be opened.
  void open_read(std::string_view name, int fail_status);
  // Opens an existing regular file for reading in several passes, rewound between them; a pipe,
  // a device or a socket is refused before it is opened (it would block the open, read as empty
  // on the second pass or never end), and throws as open_read does.
  void open_read_regular(std::string_view name, int fail_status);
  // Opens an existing file for reading; returns false when it cannot be opened.
  bool try_open_read(std::string_view name);
  bool is_open() const { return file_ != nullptr; }
  // The name the file was opened by, without surrounding blanks.
  const std::string& name() const { return name_; }

  // Delivers the next record without its line end; the view stays valid until the next call.
  // Returns false at the end of the file (and at every later call) or on a read error; throws
  // on a record longer than MAX_RECORD_BYTES.
  bool next_record(std::string_view& record);
  // True when the last failed next_record was a read error rather than the end of the file.
  bool read_error() const { return error_; }
  // Number of records delivered since the file was opened or rewound (the current line number).
  long records_read() const { return records_; }

  // Goes back to the first record.
  void rewind();
  // Closes the file; harmless when it is not open.
  void close();

 private:
  bool fill();
  [[noreturn]] void record_too_long() const;
  std::FILE* file_ = nullptr;
  std::string name_;
  std::vector<char> buf_;
  std::size_t begin_ = 0, end_ = 0;
  bool eof_ = false, error_ = false;
  long records_ = 0;
};

// Record writer: every record ends with CR LF; output is buffered and every failure of a write,
// flush or close throws RunError(EXIT_OUTPUT, ...) naming the file. A file opened for replacing
// is written to a temporary file beside it, which takes its name only once it is completely
// written and closed: a reader, or another run, never sees it half written.
class OutStream {
 public:
  OutStream() = default;
  ~OutStream();
  OutStream(const OutStream&) = delete;
  OutStream& operator=(const OutStream&) = delete;

  // Opens for replacing: the records go to a new temporary file in the file's folder, which
  // close() renames over the name (through a symbolic link, over the file it points to); an
  // existing file is replaced then, keeping its permissions, and a missing one created. A name
  // that is neither a regular file nor missing (a device, a pipe) is written in place.
  void open_replace(std::string_view name);
  // Opens as new or old: created when missing, else written from its start, its old contents
  // discarded at the first record, so that it holds only the records of this run.
  void open_new_or_old(std::string_view name);
  // Makes this stream the console (standard output).
  void attach_stdout();
  bool is_open() const { return file_ != nullptr; }
  const std::string& name() const { return name_; }

  // Writes one record: `content`, then CR LF.
  void write_record(std::string_view content);
  // Hands the buffered records to the system.
  void flush();
  // Flushes and closes, checking both, and puts a replacing file in place; harmless when not
  // open. The console is flushed only.
  void close();
  // Closes without throwing, for the error path: a file written in place keeps every record
  // written before (returns false when that fails); a file opened for replacing is abandoned,
  // its temporary file removed and the old file left as it was.
  bool close_quietly() noexcept;

 private:
  void open_as(std::string_view name, const char* mode);
  void open_temporary(const std::string& target);
  void abandon() noexcept;
  [[noreturn]] void write_failed(const char* what);
  void put(std::string_view bytes);
  std::FILE* file_ = nullptr;
  bool is_stdout_ = false;
  bool discard_at_first_record_ = false;  // an old file, not yet emptied
  std::string name_;
  std::string temp_;    // the temporary file being written, when replacing; else empty
  std::string target_;  // the file that the temporary file replaces at close()
  std::string buf_;
};

// The console: standard output, CR LF records.
OutStream& console();
// The numbered input stream `unit` (10 or 11).
InStream& input_unit(int unit);
// The numbered output stream `unit` (31 the log, 991 the result files).
OutStream& output_unit(int unit);
// Flushes and closes every open output stream and the console, ignoring failures: the path by
// which the process ends, so that every record written before stays in its file, and a file
// being replaced keeps its old contents, its temporary file removed.
void close_all_outputs() noexcept;

}  // namespace rec
