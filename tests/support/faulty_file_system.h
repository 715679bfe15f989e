// A FileSystem wrapper for tests: counts every operation that reaches the
// file system or a file opened through it, and makes a chosen one fail
// with a chosen errno, as a full disk or a failing device would.
//
// It can also stand in for a machine that loses its power: once told to
// remember syncs, it keeps each file's content as of its last sync (what
// a file held when first opened counts as synced) and every write made
// since, and crash() puts the files back as the crash would leave them.
// The device may have stored any of the unsynced writes, in any order,
// so a crash keeps a chosen subset of them: none is what leveldb's
// fault-injection environment keeps, and every subset is what a test
// needs to see that a sync between two writes is missing. A sync that
// fails loses the file's unsynced writes to a crash for good, as Linux
// may after an I/O error. Told to forget
// directory entries as well, a crash also takes back every name created,
// renamed or removed in a directory that was not synced since, as a file
// system whose directory updates are not yet on the device does.
//
// Directories opened through it (os::Directory) are wrapped the same way:
// their operations are counted, can fail and are remembered.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "os/file_error.h"
#include "os/file_system.h"

namespace quillet::testing {

class FaultyFileSystem : public os::FileSystem {
 public:
  explicit FaultyFileSystem(os::FileSystem& real) : real_(real) {}

  // The nth operation from now (1 = the next one) of kind `op` throws
  // FileError with `code`; a write that fails first writes `partial`
  // bytes of its data, as a write cut short by a full disk does.
  void fail(os::FileOp op, int nth, int code = EIO, std::size_t partial = 0);
  // As fail, and every later operation of that kind fails too, as a device
  // that has gone bad does.
  void fail_from(os::FileOp op, int nth, int code = EIO);
  // The machine stops at the nth operation of kind `op` from now: that one
  // and every later operation of any kind but a close fails with EIO, so
  // that nothing more reaches the files and crash() then shows what the
  // device kept of the run up to that point.
  void stop_at(os::FileOp op, int nth);
  void clear_failure() {
    failure_.reset();
    stopped_ = false;
  }
  // Whether the failure chosen with fail() is still to come.
  bool failure_pending() const { return failure_.has_value(); }
  // Opening `path` (a host path as open() gets it) for writing fails with
  // EACCES, as a read-only file does for anyone but root.
  void read_only(std::string path) { read_only_.insert(std::move(path)); }
  // The same for every file whose name ends in `name`, in any directory,
  // opened at the directory's descriptor or by path.
  void read_only_name(std::string name) { read_only_names_.insert(std::move(name)); }
  // Whether opening `path` in `mode` is refused as read_only says.
  bool refuses_writes(const std::string& path, os::OpenMode mode) const;

  int count(os::FileOp op) const;
  int total() const;
  void reset_counts() {
    counts_.clear();
    sync_paths_.clear();
  }
  // The path of each sync asked for (of a file or a directory), in turn.
  const std::vector<std::string>& sync_paths() const { return sync_paths_; }

  // Syncs are counted, may fail and are remembered, but do not reach the
  // device: for sweeps that make thousands of them.
  void skip_device_syncs() { skip_device_syncs_ = true; }
  bool skips_device_syncs() const { return skip_device_syncs_; }

  // From now on, remember what each file opened holds as of its last sync.
  void remember_syncs() { remembering_ = true; }
  // With remember_syncs: a crash also forgets the names created, renamed
  // or removed in a directory since its last sync. Renames are tracked
  // within one directory only.
  void forget_directory_entries() { forgetting_entries_ = true; }

  // The nth operation from now (of any kind) and every one after it fail
  // with EIO and do nothing, as in a program killed just before it: what
  // it did up to there stays, and no clean-up of its own reaches a file.
  void kill_at(int nth) { kill_countdown_ = nth; }
  bool killed() const { return killed_; }

  // The user id that user_id() reports (the real one unless told).
  void pretend_user(std::uint32_t uid) { user_ = uid; }

  struct UnsyncedWrite {
    std::string path;
    std::uint64_t offset = 0;  // for a truncation: the new length
    std::string bytes;
    bool truncates = false;
  };
  // Every write not yet synced, in the order they were made.
  const std::vector<UnsyncedWrite>& unsynced() const { return unsynced_; }

  // Puts every file written since its last sync back to its synced
  // content with only the unsynced writes whose index `keep` accepts
  // applied, in their order (no `keep`: none). A file created and never
  // synced is gone unless a kept write made it. What is remembered stays
  // as it was, so a test can crash again with another choice (except
  // when directory entries are forgotten: then once only).
  // REQUIRES: no file opened through this file system is still open.
  void crash(const std::function<bool(std::size_t)>& keep = nullptr);

  std::unique_ptr<os::File> open(const std::string& path, os::OpenMode mode) override;
  void remove(const std::string& path) override;
  os::Found find(const std::string& path) override;
  os::FileStamp stamp(const std::string& path) override;
  void make_directory(const std::string& path, unsigned mode) override;
  std::vector<std::string> list(const std::string& dir) override;
  void rename(const std::string& from, const std::string& to) override;
  void remove_directory(const std::string& path) override;
  void sync_directory(const std::string& path) override;
  std::unique_ptr<os::Directory> open_directory(const std::string& path) override;
  std::uint32_t user_id() override;

  // Called by the files it hands out: counts op and throws if it is the
  // one chosen to fail. Returns the partial byte count for a failing write.
  std::optional<std::size_t> tick(os::FileOp op, const std::string& path);
  // The errno of the write that tick() just let through in part.
  int failing_code() const { return failing_code_; }
  // Called by the files it hands out after a write (or the part of a
  // failing write that reached the file) and after a sync.
  void wrote(const std::string& path, std::uint64_t offset, std::span<const std::uint8_t> bytes);
  void synced(const std::string& path);
  // A sync of `path` failed: as a device that reports an error once and
  // marks the pages clean, the writes not yet synced are lost to a crash
  // for good, whatever syncs follow, unless they are written again.
  void sync_failed(const std::string& path);
  void truncated(const std::string& path, std::uint64_t length);
  // A file opened by the real file system or one of its directories,
  // wrapped to be counted and remembered.
  std::unique_ptr<os::File> adopt(std::unique_ptr<os::File> real, os::OpenMode mode);
  // Called for the names changed in a directory (host paths) and for a
  // directory synced.
  void created(const std::string& path, bool directory);
  // Before a name goes: keeps what a crash would bring back.
  void removing(const std::string& path, bool directory);
  // Around a rename: what it replaces is kept before, the change recorded
  // after it happened.
  struct PendingRename;
  PendingRename renaming(const std::string& from, const std::string& to);
  void renamed(PendingRename r);
  void directory_synced(const std::string& dir);

 private:
  // A name changed in a directory and not yet durable.
  struct EntryChange {
    enum class Kind { create, remove, rename } kind;
    std::string dir;   // normalised, as parent_of gives it
    std::string path;  // create, remove: the name; rename: the old name
    std::string to;    // rename: the new name
    bool directory = false;
    // A removed file's durable content, or what a rename replaced, and
    // its mode.
    std::optional<std::string> saved;
    unsigned mode = 0600;
  };
  void take_back(const EntryChange& c);
  void remove_tree(const std::string& path);
  std::optional<std::string> durable_content(const std::string& path);
  std::optional<unsigned> mode_of(const std::string& path);

 public:
  struct PendingRename {
    EntryChange change;
  };

 private:
  struct Failure {
    os::FileOp op;
    int remaining;
    int code;
    std::size_t partial;
    bool sticky = false;
    bool stops = false;  // the machine stops with it
  };

  os::FileSystem& real_;
  std::map<os::FileOp, int> counts_;
  std::vector<std::string> sync_paths_;
  std::optional<Failure> failure_;
  bool stopped_ = false;
  int failing_code_ = EIO;
  std::set<std::string> read_only_;
  std::set<std::string> read_only_names_;

  bool remembering_ = false;
  bool skip_device_syncs_ = false;
  // By path: the content as of the last sync; nothing for a file that did
  // not exist then.
  std::map<std::string, std::optional<std::string>> synced_;
  std::vector<UnsyncedWrite> unsynced_;
  // Files whose unsynced writes a failed sync lost.
  std::set<std::string> lost_;
  bool forgetting_entries_ = false;
  std::vector<EntryChange> entries_;
  int kill_countdown_ = 0;
  bool killed_ = false;
  std::optional<std::uint32_t> user_;
};

// The subsets of `n` unsynced writes a crash may keep, for crash(keep):
// all of them for a few, else none, all, and each one alone kept or alone
// lost.
std::vector<std::function<bool(std::size_t)>> kept_subsets(std::size_t n);

}  // namespace quillet::testing
