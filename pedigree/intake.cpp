// Pedigree file intake: a counting pass, a pass that codes every individual with a record (both
// on the same reads), and a pass that codes the real parents and fills PED.
#include "pedigree/intake.hpp"

#include <array>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "pedigree/cpus.hpp"
#include "records/error.hpp"
#include "records/freeformat.hpp"
#include "records/text.hpp"

namespace {

constexpr std::size_t kFirstLineLength = 1000;

// What is wrong with the unknown-parent settings, or an empty text when they are usable.
std::string unknown_parent_setting_fault(const INSTRUCTIONS_T& ins) {
  if (ins.BASEPOPTYPE == 1) return {};
  if (ins.BASEPOPTYPE == 2) {
    if (ins.MARKERPOS >= 1 && ins.MARKERPOS <= static_cast<std::int32_t>(LENID)) return {};
    return "MARKERPOS " + std::to_string(ins.MARKERPOS) + " is outside 1.." +
           std::to_string(LENID) + " (unknown parents from multiple base populations)";
  }
  return "BASEPOPTYPE " + std::to_string(ins.BASEPOPTYPE) +
         " is neither 1 (single base population) nor 2 (multiple base populations)";
}

// One field of a record read ahead: its text as read and its key made ready for IDTABLE.
struct AheadField {
  std::array<char, LENID> text;  // as read, blank-padded; unused when outside the record
  bool ready = false;  // `key` holds `text`; a parent that is plainly unknown is not prepared
  PreparedTextKey key;
  std::string_view id() const { return {text.data(), text.size()}; }
};

// A record read ahead of its table operations: its number in the pass and the fields that the
// pass codes (the individual, or the individual, its sire and its dam).
struct AheadRecord {
  std::int32_t n = 0;
  AheadField field[3];
  // At record 1: the first of the ID, sire and dam fields (0, 1, 2) that the record left null,
  // with no value before it to keep; -1 when none did, and at every later record.
  int null_field = -1;
};

// Records read in a row, handed from the reader to the table work at once: one block of
// memory, so that the table work reads them as a stream.
struct RecordBlock {
  std::vector<AheadRecord> records;  // the first `count` are in use
  std::size_t count = 0;
  bool last = false;         // the pass ends after these records
  std::exception_ptr error;  // what the read after the last record threw, if it threw
};

// Blocks in the order they were handed over, with room for all of them from the start. So the
// reader thread allocates nothing in a pass (unless a record outgrows the stream's buffer) and
// takes no memory of its own, such as an allocator arena, beside the main thread's.
class BlockFifo {
 public:
  explicit BlockFifo(std::size_t capacity) : slot_(capacity) {}
  bool empty() const { return count_ == 0; }
  RecordBlock* front() const { return slot_[first_]; }
  void pop_front() {
    first_ = (first_ + 1) % slot_.size();
    --count_;
  }
  void push_back(RecordBlock* b) {
    slot_[(first_ + count_) % slot_.size()] = b;
    ++count_;
  }

 private:
  std::vector<RecordBlock*> slot_;
  std::size_t first_ = 0, count_ = 0;
};

// The blocks of one pass between the reader thread and the table work: a fixed set, each
// either free (for the reader to fill) or full (for the table work), handed over in order.
class BlockQueue {
 public:
  BlockQueue(std::size_t blocks, std::size_t records)
      : blocks_(blocks), free_(blocks), full_(blocks) {
    for (RecordBlock& b : blocks_) {
      b.records.resize(records);
      free_.push_back(&b);
    }
  }
  // The reader: a free block, or nullptr once the table work has stopped the pass.
  RecordBlock* take_free() { return take(free_, true); }
  // The reader: hands over a filled block.
  void put_full(RecordBlock* b) { put(full_, b); }
  // The table work: the next filled block, waiting for it.
  RecordBlock* take_full() { return take(full_, false); }
  // The table work: gives back a block whose records it has taken.
  void put_free(RecordBlock* b) { put(free_, b); }
  // The table work: tells the reader to end (at the end of the pass, or when the run ends).
  void stop() {
    {
      const std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
  }

 private:
  // The first block of `from`, waiting for one; nullptr when `stoppable` and stopped.
  RecordBlock* take(BlockFifo& from, bool stoppable) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return (stoppable && stopped_) || !from.empty(); });
    if (stoppable && stopped_) return nullptr;
    RecordBlock* b = from.front();
    from.pop_front();
    return b;
  }
  // Appends `b` to `to` and wakes the other side.
  void put(BlockFifo& to, RecordBlock* b) {
    {
      const std::lock_guard lock(mutex_);
      to.push_back(b);
    }
    changed_.notify_all();
  }

  std::vector<RecordBlock> blocks_;
  std::mutex mutex_;
  std::condition_variable changed_;
  BlockFifo free_, full_;
  bool stopped_ = false;
};

// The read-ahead of the table work: a record's first slots are prefetched when it enters the
// window; from kStepLag records later on, each new record takes the fetching of the walks of
// the older ones one step further; the record's operations run kDepth records after it
// entered. A short window measured best on 1 million records: more records in flight ask the
// memory system for more lines (and page walks) at once than it can serve.
constexpr std::size_t kDepth = 4;
constexpr std::size_t kStepLag = 1;
constexpr std::size_t kRing = 8;  // more than kDepth: the record handed out stays valid
static_assert(kRing > kDepth && kStepLag < kDepth);
// Blocks of a pass, `per_block` records each. The ring's records (kDepth waiting and the one
// handed out) lie in at most kDepth / per_block + 2 blocks, none free until its last record is
// done with; the reader needs one block more to fill, or it would wait forever for a free one,
// and a reader thread gets one more again to read ahead into.
constexpr std::size_t queue_blocks(std::size_t per_block, bool thread) {
  return kDepth / per_block + 2 + 1 + (thread ? 1 : 0);
}
// The blocks that kDepth + 1 records in a row can lie in, counted directly for each block size
// (from kDepth + 1 records a block, two at most); the queue has more, with or without a thread.
static_assert([] {
  for (std::size_t per_block = 1; per_block <= kDepth + 1; ++per_block) {
    const std::size_t spanned = (kDepth + per_block - 1) / per_block + 1;
    if (queue_blocks(per_block, false) <= spanned) return false;
  }
  return true;
}());
// File size from which a pass reads on a thread of its own, when the reading is automatic.
constexpr std::uintmax_t kThreadFrom = 1 << 20;

// The record reader of the three passes: one item per field of PEDIGREERECORD, built once.
// Reads the records of a pass in blocks ahead of the table operations, on a thread of its own
// or in turn with them; every read is the one the pass would make, in the same order, so that
// the records and PEDIGREERECORD are as if each record were handled as soon as it is read,
// and what a read throws reaches the table work after the records before it.
//
// While a pass runs on the thread, the thread alone reads the file, PEDIGREERECORD and n; the
// table work reads only the records handed over, and everything else of RS is its own.
class PedigreeReader {
 public:
  PedigreeReader(RUNSTATE_T& rs, rec::InStream& stream, const IntakeReading& reading)
      : RS(rs), in(stream), name_(stream.name()), reading_(reading) {
    items_.reserve(static_cast<std::size_t>(RS.NFIELDS));
    for (std::int32_t k = 1; k <= RS.NFIELDS; ++k) {
      items_.push_back(rec::Item::text(RS.PEDIGREERECORD[static_cast<std::size_t>(k)], LENID));
    }
  }
  ~PedigreeReader() { end_pass(); }
  PedigreeReader(const PedigreeReader&) = delete;
  PedigreeReader& operator=(const PedigreeReader&) = delete;

  // Records read in the pass so far (once the pass has ended, all of them).
  std::int32_t records() const { return n_; }
  // The name of the file, for messages.
  const std::string& name() const { return name_; }

  // Starts a pass whose records keep the fields `fields[0..count-1]` (field 0 the individual,
  // the others parents).
  void start_pass(std::vector<std::int32_t> fields) {
    end_pass();
    in.rewind();
    n_ = 0;
    ended_ = false;
    fields_ = std::move(fields);
    width_ = RS.IDTABLE.STORED.width();
    first_ = queued_ = 0;
    const std::size_t per_block = reading_.block > 0 ? reading_.block : 1;
    const bool thread = reading_.thread == IntakeReading::Thread::Always ||
                        (reading_.thread == IntakeReading::Thread::Automatic && large_file());
    queue_ = std::make_unique<BlockQueue>(queue_blocks(per_block, thread), per_block);
    block_ = nullptr;
    pos_ = 0;
    done_ = false;
    release_ = nullptr;
    error_ = nullptr;
    if (!thread) return;
    try {
      thread_ = std::thread([this] { read_blocks(); });
    } catch (const std::system_error&) {
      // No thread to be had: the pass reads in turn with the table work (the queue has blocks
      // enough for that too).
    }
  }

  // The next record of the pass, or nullptr at its end; valid until the next call. Rethrows,
  // after the last record, what the read after it threw.
  AheadRecord* next_record() {
    if (release_ != nullptr) queue_->put_free(std::exchange(release_, nullptr));
    while (queued_ < kDepth && pull(ring_[(first_ + queued_) % kRing])) {
      AheadRecord& r = *ring_[(first_ + queued_) % kRing].record;
      for (AheadField& f : r.field) {
        if (f.ready) prefetch_walk(RS.IDTABLE, f.key);
      }
      ++queued_;
      for (std::size_t j = 0; j + kStepLag < queued_; ++j) {
        step_walks(*ring_[(first_ + j) % kRing].record);
      }
    }
    if (queued_ == 0) {
      end_pass();
      if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
      return nullptr;
    }
    const Ahead& a = ring_[first_];
    first_ = (first_ + 1) % kRing;
    --queued_;
    release_ = a.release;  // given back at the next call, when the record is done with
    return a.record;
  }

  // Ends the run when record `r` is the first and left its ID, sire or dam field null: a null
  // keeps the value read before it, and the first record has none.
  void check_first_record(const AheadRecord& r) const {
    if (r.null_field < 0) return;
    static constexpr const char* kNames[3] = {"ID", "sire", "dam"};
    rec::fail(rec::EXIT_INPUT_CONTENT,
              name_ + ": record " + std::to_string(r.n) + ": the " + kNames[r.null_field] +
                  " field (field " + std::to_string(coded_field(r.null_field)) +
                  ") is null, and the first record has no value before it to keep");
  }

  // Copies field `field` (the setting `setting`) of record `r` into IDBUF; a field outside the
  // record ends the run.
  void field_to_idbuf(const AheadRecord& r, int k, std::int32_t field, const char* setting) {
    if (field < 1 || field > RS.NFIELDS) {
      rec::fail(rec::EXIT_INPUT_CONTENT, name_ + ": record " + std::to_string(r.n) + ": " +
                                             setting + " " + std::to_string(field) +
                                             " is outside the " + std::to_string(RS.NFIELDS) +
                                             " field(s) of the pedigree records");
    }
    RS.IDBUF.assign(r.field[k].id());
  }

 private:
  // Reads the next record into PEDIGREERECORD; false ends the pass (end of file or a bad record).
  bool next() {
    if (ended_) return false;
    if (!rec::read_free(in, items_).ok()) {
      ended_ = true;
      return false;
    }
    ++n_;
    return true;
  }
  // Fills `b` with the next records of the pass, each with its fields and keys prepared; a
  // throw ends the pass after the records read before it.
  void fill(RecordBlock& b) {
    b.count = 0;
    b.last = false;
    b.error = nullptr;
    try {
      while (b.count < b.records.size()) {
        if (!next()) {
          b.last = true;
          return;
        }
        keep_fields(b.records[b.count++]);
      }
    } catch (...) {
      b.error = std::current_exception();
      b.last = true;
    }
  }
  // The reader thread: fills blocks until the pass ends or the table work stops it.
  void read_blocks() {
    while (RecordBlock* b = queue_->take_free()) {
      fill(*b);
      queue_->put_full(b);
      if (b->last) return;
    }
  }
  // The field number of the ID (k = 0), sire (1) or dam (2).
  std::int32_t coded_field(int k) const {
    return k == 0 ? RS.INS.FIELDANIM : k == 1 ? RS.INS.FIELDSIRE : RS.INS.FIELDDAM;
  }
  // Keeps the fields of the record just read, each key prepared. A field of PEDIGREERECORD is
  // empty until a record gives it a value, so one still empty after record 1 was null there.
  void keep_fields(AheadRecord& r) {
    r.n = n_;
    r.null_field = -1;
    for (int k = 0; n_ == 1 && k < 3 && r.null_field < 0; ++k) {
      const std::int32_t field = coded_field(k);
      if (field >= 1 && field <= RS.NFIELDS &&
          RS.PEDIGREERECORD[static_cast<std::size_t>(field)].empty()) {
        r.null_field = k;
      }
    }
    for (std::size_t k = 0; k < 3; ++k) {
      AheadField& f = r.field[k];
      f.ready = false;
      if (k >= fields_.size()) continue;
      if (fields_[k] < 1 || fields_[k] > RS.NFIELDS) continue;
      const std::string& text = RS.PEDIGREERECORD[static_cast<std::size_t>(fields_[k])];
      const std::size_t copied = text.copy(f.text.data(), LENID);
      std::fill(f.text.begin() + static_cast<std::ptrdiff_t>(copied), f.text.end(), ' ');
      if (k > 0 && plainly_unknown(text)) continue;
      f.key.assign(text, width_);
      f.ready = true;
    }
  }
  // True when the parent ID is the one code of every unknown parent (a test without effects;
  // REALPARENT still decides).
  bool plainly_unknown(std::string_view id) const {
    return RS.INS.BASEPOPTYPE == 1 && rec::trim_right(id) == rec::trim_right(RS.INS.UNKNOWNCODE);
  }
  // A record in the window, and the block it is the last record of (nullptr if none).
  struct Ahead {
    AheadRecord* record = nullptr;
    RecordBlock* release = nullptr;
  };
  // Puts the next record of the pass into `slot`; false at the end of the pass. A block is
  // given back once its last record is done with (next_record), or at once when it has none.
  bool pull(Ahead& slot) {
    while (block_ == nullptr || pos_ == block_->count) {
      if (done_) return false;
      if (block_ != nullptr) {
        done_ = block_->last;
        if (done_) error_ = block_->error;
        if (block_->count == 0) queue_->put_free(block_);
        block_ = nullptr;
        if (done_) return false;
      }
      if (thread_.joinable()) {
        block_ = queue_->take_full();
      } else {
        block_ = queue_->take_free();
        fill(*block_);
      }
      pos_ = 0;
    }
    slot.record = &block_->records[pos_++];
    slot.release = pos_ == block_->count ? block_ : nullptr;
    return true;
  }
  // Takes the fetching of the walks of the record's keys one step further.
  void step_walks(AheadRecord& r) const {
    for (AheadField& f : r.field) {
      if (f.ready) prefetch_step(RS.IDTABLE, f.key);
    }
  }
  // True when the file is large enough for a reader thread to pay, on a machine with more
  // than one core.
  bool large_file() const {
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(name_, ec);
    return !ec && bytes >= kThreadFrom && usable_cpus() > 1;
  }
  // Stops and joins the reader thread of the pass, if there is one.
  void end_pass() {
    if (queue_) queue_->stop();
    if (thread_.joinable()) thread_.join();
  }

  RUNSTATE_T& RS;
  rec::InStream& in;
  const std::string name_;
  const IntakeReading reading_;
  std::vector<rec::Item> items_;
  std::int32_t n_ = 0;  // records read in the current pass
  bool ended_ = false;  // a read of the current pass did not succeed
  std::vector<std::int32_t> fields_;
  std::int32_t width_ = 0;  // key length of IDTABLE
  std::unique_ptr<BlockQueue> queue_;
  std::thread thread_;
  RecordBlock* block_ = nullptr;    // the block whose records are being taken
  std::size_t pos_ = 0;             // its next record
  bool done_ = false;               // the pass's last block has been taken
  RecordBlock* release_ = nullptr;  // to give back: its last record was handed out last
  std::exception_ptr error_;        // what the read after the pass's last record threw
  std::array<Ahead, kRing> ring_;
  std::size_t first_ = 0;   // the next record of the ring to hand out
  std::size_t queued_ = 0;  // records in the ring not yet handed out
};

// Adds the ID of field `f` to IDTABLE (KEYINDEX and ISNEW as for ADD_TABLECHAR_T), with the
// key prepared ahead when there is one.
void add_field(RUNSTATE_T& RS, AheadField& f, std::int32_t* KEYINDEX, bool* ISNEW) {
  if (!f.ready) {
    f.key.assign(f.id(), RS.IDTABLE.STORED.width());
    f.ready = true;
  }
  ADD_TABLECHAR_T(RS.IDTABLE, f.key, KEYINDEX, ISNEW);
}

// Codes the parent in IDBUF (field `f` of record `r`) into PED(i, column) when it is real; a
// parent without a record is reported and counted at its first mention.
void code_parent(RUNSTATE_T& RS, AheadRecord& r, AheadField& f, std::int32_t i, int column,
                 const char* report) {
  if (!REALPARENT(RS, RS.IDBUF)) return;
  std::int32_t code = 0;
  bool is_new = false;
  add_field(RS, f, &code, &is_new);
  if (is_new) {
    rec::write_free(rec::output_unit(RS.LOGUNIT),
                    {report, rec::trim_right(RS.IDBUF), " in record ", r.n});
    ++RS.NPARNOREC;
  }
  RS.PED(i, column) = code;
}

}  // namespace

void GETNUMBERFIELDSINRECORD(rec::InStream& in, std::int32_t& n) {
  std::string GENLINE(kFirstLineLength, ' ');
  (void)rec::read_line(in, GENLINE, kFirstLineLength);  // an empty file leaves it blank
  in.rewind();
  n = 1;
  bool previous_separator = true;
  for (const char c : rec::trim_right(GENLINE)) {
    const bool separator = c == ' ' || c == '\t' || c == ',';
    if (separator && !previous_separator) ++n;
    previous_separator = separator;
  }
}

bool REALPARENT(RUNSTATE_T& RS, std::string_view ANIMAL) {
  const INSTRUCTIONS_T& ins = RS.INS;
  if (ins.BASEPOPTYPE == 1) return rec::trim_right(ANIMAL) != rec::trim_right(ins.UNKNOWNCODE);
  if (const std::string fault = unknown_parent_setting_fault(ins); !fault.empty()) {
    rec::fail(rec::EXIT_INPUT_CONTENT, "unknown-parent setting: " + fault);
  }
  // GENGRANIM: the ID in 25 characters, left-justified for a position counted from the left,
  // right-justified for one counted from the right; then one character is compared.
  const std::string_view id = ANIMAL.substr(0, LENID);
  RS.GENGRANIM.assign(LENID, ' ');
  std::size_t pos = 0;
  if (ins.MARKERLEFT) {
    const std::string_view moved = rec::trim(id);  // leading blanks go to the end
    RS.GENGRANIM.replace(0, moved.size(), moved);
    pos = static_cast<std::size_t>(ins.MARKERPOS) - 1;
  } else {
    const std::string_view moved = rec::trim_right(id);  // trailing blanks go to the front
    RS.GENGRANIM.replace(LENID - moved.size(), moved.size(), moved);
    pos = LENID - static_cast<std::size_t>(ins.MARKERPOS);
  }
  const char marker = ins.MARKER.empty() ? ' ' : ins.MARKER[0];
  return RS.GENGRANIM[pos] != marker;
}

void READ_PEDIGREE_FILE(RUNSTATE_T& RS) {
  READ_PEDIGREE_FILE(RS, IntakeReading{});
}

void READ_PEDIGREE_FILE(RUNSTATE_T& RS, const IntakeReading& reading) {
  rec::InStream& in = rec::input_unit(rec::UNIT_INPUT);
  rec::OutStream& log = rec::output_unit(RS.LOGUNIT);
  in.open_read_regular(RS.INS.PEDFILE, rec::EXIT_INPUT_OPEN);

  GETNUMBERFIELDSINRECORD(in, RS.NFIELDS);
  // Each field empty until a record gives it a value, its room made here, not on the reader
  // thread.
  RS.PEDIGREERECORD.assign(static_cast<std::size_t>(RS.NFIELDS) + 1, std::string());
  for (std::string& field : RS.PEDIGREERECORD) field.reserve(LENID);
  RS.IDBUF.assign(LENID, ' ');
  PedigreeReader reader(RS, in, reading);

  // First pass: the number of records sizes the pedigree tables. The same reads serve the
  // second pass, in which every individual with a record gets its code and duplicates keep the
  // first: its table operations run here, in their order, and what it writes (its duplicate
  // lines after the count and the tables) waits until the count is known; so does anything its
  // work throws, which ends the run after the duplicate lines before it.
  reader.start_pass({RS.INS.FIELDANIM});
  std::vector<std::int32_t> duplicate_records;
  std::string duplicate_ids;  // 25 characters each
  std::exception_ptr second_pass_failure;
  while (AheadRecord* r = reader.next_record()) {
    if (second_pass_failure) continue;
    try {
      reader.field_to_idbuf(*r, 0, RS.INS.FIELDANIM, "FIELDANIM");
      reader.check_first_record(*r);
      bool is_new = false;
      add_field(RS, r->field[0], nullptr, &is_new);
      if (!is_new) {
        duplicate_records.push_back(r->n);
        duplicate_ids += RS.IDBUF;
      }
    } catch (...) {
      second_pass_failure = std::current_exception();
    }
  }
  RS.NREC = reader.records();
  rec::write_free(log, {" Number of individuals with a record in the pedigree file: ", RS.NREC});

  // One tenth of headroom for parents without a record, computed in single precision.
  RS.MAXANIM = static_cast<std::int32_t>(static_cast<float>(RS.NREC) * 1.1f);
  RS.PED.create(RS.MAXANIM);
  RS.IPED.create(RS.MAXANIM);

  // Second pass, as far as it writes: its progress line, then its duplicate lines.
  rec::write_free(rec::console(), {" Reading & storing individuals from pedigree ..."});
  for (std::size_t d = 0; d < duplicate_records.size(); ++d) {
    RS.IDBUF.assign(duplicate_ids, d * LENID, LENID);
    rec::write_free(log, {" Duplicate ID in pedigree file. Check ", rec::trim_right(RS.IDBUF),
                          " in record ", duplicate_records[d]});
    --RS.NREC;
  }
  if (second_pass_failure) std::rethrow_exception(second_pass_failure);

  // Third pass: real parents are coded, those without a record after every individual.
  rec::write_free(rec::console(), {" Reading & storing parents from pedigree ..."});
  RS.NPARNOREC = 0;
  reader.start_pass({RS.INS.FIELDANIM, RS.INS.FIELDSIRE, RS.INS.FIELDDAM});
  bool setting_checked = false;
  while (AheadRecord* r = reader.next_record()) {
    reader.field_to_idbuf(*r, 0, RS.INS.FIELDANIM, "FIELDANIM");
    std::int32_t i = 0;
    bool is_new = false;
    add_field(RS, r->field[0], &i, &is_new);
    if (is_new) {
      // The individuals pass coded every ID that this pass reads: the same records, where a
      // null ID takes the ID of the record before (in the first record it ended that pass). An
      // ID it had not coded would have no row in PED, so the run ends rather than code it.
      rec::fail(rec::EXIT_INPUT_CONTENT, reader.name() + ": record " + std::to_string(r->n) +
                                             ": individual " +
                                             std::string(rec::trim_right(RS.IDBUF)) +
                                             " was not read as an individual before");
    }

    reader.field_to_idbuf(*r, 1, RS.INS.FIELDSIRE, "FIELDSIRE");
    if (!setting_checked) {
      if (const std::string fault = unknown_parent_setting_fault(RS.INS); !fault.empty()) {
        rec::fail(rec::EXIT_INPUT_CONTENT,
                  reader.name() + ": record " + std::to_string(r->n) + ": " + fault);
      }
      setting_checked = true;
    }
    code_parent(RS, *r, r->field[1], i, 1, " Sire ID not in pedigree file. Check ");

    reader.field_to_idbuf(*r, 2, RS.INS.FIELDDAM, "FIELDDAM");
    code_parent(RS, *r, r->field[2], i, 2, " Dam ID not in pedigree file. Check ");
  }

  RS.NANIM = RS.NREC + RS.NPARNOREC;
  rec::write_free(log,
                  {" Number of parents without a record in the pedigree file: ", RS.NPARNOREC});
  rec::write_free(log, {" New number of individuals in pedigree: ", RS.NANIM});
  in.close();

  if (RS.NANIM > RS.MAXANIM) {
    throw PEDIGREE_ROWS_EXCEEDED(
        std::string(rec::trim(RS.INS.PEDFILE)) + ": " + std::to_string(RS.NANIM) +
        " individuals coded but the pedigree tables hold " + std::to_string(RS.MAXANIM) +
        " rows: " + std::to_string(RS.NPARNOREC) +
        " parents without a record exceed the headroom for " + std::to_string(reader.records()) +
        " records");
  }
}
