/*
 * Wraps a real file system so that tests can make a chosen operation fail and can rebuild what a
 * device might hold after a crash. Operations on files and directories pass through tick first,
 * which counts them and may throw before the real call is made. While remembering is on, synced_
 * holds each known file's content at its last sync, unsynced_ the writes since then in order, and
 * entries_ the names changed but not yet made durable by a directory sync. crash rewrites the real
 * files from these three. The bookkeeping calls the real file system directly, so it never
 * disturbs the counts.
 */
#include "support/faulty_file_system.h"

#include <algorithm>

namespace quillet::testing {
namespace {

using os::FileError;
using os::FileOp;

class FaultyFile : public os::File {
 public:
  // Holds a reference to the file system for its counters and remembered state, so the
  // FaultyFileSystem must outlive each file it hands out.
  FaultyFile(FaultyFileSystem& fs, std::unique_ptr<os::File> real)
      : fs_(fs), real_(std::move(real)) {}

  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    fs_.tick(FileOp::read, path());
    return real_->read_at(offset, out);
  }
  void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    // tick returns a value only for a planned partial write; other planned failures throw inside
    // it. With partial 4 and 10 bytes given, 4 bytes reach the file and are remembered as
    // unsynced, then the error is thrown. The min keeps first(n) within the span when the planned
    // part is larger than the write.
    if (auto partial = fs_.tick(FileOp::write, path())) {
      // The failing write: part of it may reach the file before the error.
      const std::size_t n = std::min(*partial, bytes.size());
      if (n > 0) {
        real_->write_at(offset, bytes.first(n));
        fs_.wrote(path(), offset, bytes.first(n));
      }
      throw FileError(FileOp::write, path(), fs_.failing_code());
    }
    real_->write_at(offset, bytes);
    // Remembered only after the real write returned, so a write that threw is not replayed by
    // crash.
    fs_.wrote(path(), offset, bytes);
  }
  std::uint64_t length() override {
    fs_.tick(FileOp::length, path());
    return real_->length();
  }
  void sync() override {
    try {
      fs_.tick(FileOp::sync, path());
    } catch (const FileError&) {
      // The failure is recorded before it is passed on, because a failed sync can cost the file
      // its pending writes; the caller still sees the original error.
      fs_.sync_failed(path());
      throw;
    }
    // Skipping the device sync saves time only: the sync has been counted by tick, and synced
    // still marks the content as durable.
    if (!fs_.skips_device_syncs()) real_->sync();
    fs_.synced(path());
  }
  void close() override {
    fs_.tick(FileOp::close, path());
    real_->close();
  }
  void truncate(std::uint64_t length) override {
    // Counted as a write, so a failure planned for the nth write counts truncations too.
    fs_.tick(FileOp::write, path());
    real_->truncate(length);
    fs_.truncated(path(), length);
  }
  os::FileStamp stamp() override {
    fs_.tick(FileOp::length, path());
    return real_->stamp();
  }
  bool try_lock() override {
    fs_.tick(FileOp::lock, path());
    return real_->try_lock();
  }
  bool try_read_lock() override {
    fs_.tick(FileOp::lock, path());
    return real_->try_read_lock();
  }
  const std::string& path() const override { return real_->path(); }
  unsigned permissions() override {
    fs_.tick(FileOp::permissions, path());
    return real_->permissions();
  }
  void set_permissions(unsigned mode) override {
    fs_.tick(FileOp::permissions, path());
    real_->set_permissions(mode);
  }

 private:
  FaultyFileSystem& fs_;
  std::unique_ptr<os::File> real_;
};

// A path as the remembered state keys it: no doubled or trailing '/'.
std::string normal(const std::string& path) {
  // "a//b/" becomes "a/b", "/" stays "/", and an empty path becomes ".". Keys of the maps must all
  // pass through here, or one file would be remembered under two names.
  std::string out;
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out.empty() ? "." : out;
}

// Gives "a" for "a/b", "/" for "/f" and "." for a bare "f", matching what normal makes of the
// directory's own path, so that directory_synced can compare the two.
std::string parent_of(const std::string& path) {
  const std::string p = normal(path);
  const auto slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : p.substr(0, slash);
}

// `path` with the leading `from` (itself or a directory above it) changed
// to `to`; nothing when `from` does not lead it.
std::optional<std::string> moved(const std::string& path, const std::string& from,
                                 const std::string& to) {
  if (path == from) return to;
  // The added '/' keeps siblings apart: moving "a/b" to "a/c" turns "a/b/f" into "a/c/f" but
  // leaves "a/bc" alone.
  if (path.starts_with(from + "/")) return to + path.substr(from.size());
  return std::nullopt;
}

class FaultyDirectory : public os::Directory {
 public:
  FaultyDirectory(FaultyFileSystem& fs, std::unique_ptr<os::Directory> real)
      : fs_(fs), real_(std::move(real)) {}

  const std::string& path() const override { return real_->path(); }
  os::EntryStatus status() override {
    fs_.tick(FileOp::status, path());
    return real_->status();
  }
  os::EntryStatus status(const std::string& name) override {
    // The name is appended without a separator, so the directory's path has to end in '/' for the
    // reported path to be right.
    fs_.tick(FileOp::status, path() + name);
    return real_->status(name);
  }
  std::vector<std::string> list() override {
    fs_.tick(FileOp::list, path());
    return real_->list();
  }
  std::unique_ptr<os::Directory> open_directory(const std::string& name) override {
    fs_.tick(FileOp::open, path() + name);
    // Wrapped again, so that work below the nested directory meets the same counters and planned
    // failure.
    return std::make_unique<FaultyDirectory>(fs_, real_->open_directory(name));
  }
  std::unique_ptr<os::File> open(const std::string& name, os::OpenMode mode) override {
    fs_.tick(FileOp::open, path() + name);
    if (fs_.refuses_writes(path() + name, mode)) {
      throw os::FileError(FileOp::open, path() + name, EACCES, "read-only file");
    }
    auto file = fs_.adopt(real_->open(name, mode), mode);
    if (mode == os::OpenMode::create_new) fs_.created(path() + name, false);
    return file;
  }
  void make_directory(const std::string& name, unsigned mode) override {
    fs_.tick(FileOp::make_directory, path() + name);
    real_->make_directory(name, mode);
    fs_.created(path() + name, true);
  }
  void remove(const std::string& name) override {
    fs_.tick(FileOp::remove, path() + name);
    // Before the real removal, since the content and mode to restore can be read only while the
    // file exists.
    fs_.removing(path() + name, false);
    real_->remove(name);
  }
  void remove_directory(const std::string& name) override {
    fs_.tick(FileOp::remove, path() + name);
    fs_.removing(path() + name, true);
    real_->remove_directory(name);
  }
  void rename(const std::string& from, const std::string& to) override {
    fs_.tick(FileOp::rename, path() + from);
    // Split in two around the real rename: the target's old content must be saved before it is
    // replaced, but the names are moved in the remembered state only once the rename succeeded.
    auto pending = fs_.renaming(path() + from, path() + to);
    real_->rename(from, to);
    fs_.renamed(std::move(pending));
  }
  void sync() override {
    fs_.tick(FileOp::sync, path());
    if (!fs_.skips_device_syncs()) real_->sync();
    fs_.directory_synced(path());
  }
  void set_owner(const std::string& name, std::uint32_t owner, std::uint32_t group) override {
    fs_.tick(FileOp::permissions, path() + name);
    real_->set_owner(name, owner, group);
  }

 private:
  FaultyFileSystem& fs_;
  std::unique_ptr<os::Directory> real_;
};

std::string whole_content(os::File& file) {
  std::string content(file.length(), '\0');
  const std::size_t got =
      file.read_at(0, std::span(reinterpret_cast<std::uint8_t*>(content.data()), content.size()));
  // A read that returns less than the length asked for leaves no zero bytes at the end.
  content.resize(got);
  return content;
}

// A write beyond the end extends the content; a gap reads as zero bytes.
void apply_write(std::string& content, const FaultyFileSystem::UnsyncedWrite& w) {
  if (w.truncates) {
    content.resize(static_cast<std::size_t>(w.offset), '\0');
    return;
  }
  const std::size_t end = static_cast<std::size_t>(w.offset) + w.bytes.size();
  if (content.size() < end) content.resize(end, '\0');
  content.replace(static_cast<std::size_t>(w.offset), w.bytes.size(), w.bytes);
}

}  // namespace

void FaultyFileSystem::wrote(const std::string& path, std::uint64_t offset,
                             std::span<const std::uint8_t> bytes) {
  if (!remembering_) return;
  unsynced_.push_back({normal(path), offset, std::string(bytes.begin(), bytes.end())});
}

void FaultyFileSystem::truncated(const std::string& path, std::uint64_t length) {
  if (!remembering_) return;
  unsynced_.push_back({normal(path), length, {}, true});
}

// Folds the file's pending writes into its durable content in the order they were made, since a
// later write may overlap an earlier one. Writes to other files stay pending, in their old order.
void FaultyFileSystem::synced(const std::string& given) {
  if (!remembering_) return;
  const std::string path = normal(given);
  std::string content = synced_[path].value_or("");
  std::vector<UnsyncedWrite> rest;
  for (auto& w : unsynced_) {
    if (w.path == path) {
      apply_write(content, w);
    } else {
      rest.push_back(std::move(w));
    }
  }
  synced_[path] = std::move(content);
  unsynced_ = std::move(rest);
}

// Models a device that drops the pending writes when a sync fails: a later successful sync does
// not bring them back, and lost_ makes crash rewrite the file without them. After a stop or a kill
// the writes stay pending instead, so crash can still try which of them survived.
void FaultyFileSystem::sync_failed(const std::string& given) {
  if (!remembering_ || stopped_ || killed_) return;
  const std::string path = normal(given);
  if (std::erase_if(unsynced_, [&](const UnsyncedWrite& w) { return w.path == path; }) > 0) {
    lost_.insert(path);
  }
}

// Rebuilds each touched file as its last synced content plus the unsynced writes that `keep`
// accepts, applied in order. The index given to `keep` is the position in the whole of unsynced_,
// not within one file. With no `keep`, no unsynced write survives. Files with neither pending nor
// lost writes are left as they are.
void FaultyFileSystem::crash(const std::function<bool(std::size_t)>& keep) {
  for (const auto& [path, content] : synced_) {
    std::optional<std::string> now = content;
    bool touched = lost_.count(path) != 0;
    for (std::size_t i = 0; i < unsynced_.size(); ++i) {
      if (unsynced_[i].path != path) continue;
      touched = true;
      if (!keep || !keep(i)) continue;
      // Never synced, yet one of its writes survives: the file starts out empty and then exists
      // after the crash.
      if (!now) now.emplace();
      apply_write(*now, unsynced_[i]);
    }
    if (!touched) continue;
    // Read before the removal, because the file made anew would not carry the old mode.
    const std::optional<unsigned> mode = mode_of(path);
    real_.remove(path);
    if (!now) continue;
    auto file = real_.open(path, os::OpenMode::create_new);
    if (mode) file->set_permissions(*mode);
    file->write_at(0, std::span(reinterpret_cast<const std::uint8_t*>(now->data()), now->size()));
    file->close();
  }
  if (!forgetting_entries_) return;
  // Newest first, so each change is undone in the state it left behind: a file created as "t" and
  // then renamed to "f" goes back to "t" before the creation of "t" is undone.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) take_back(*it);
  entries_.clear();
}

void FaultyFileSystem::remove_tree(const std::string& path) {
  try {
    // Children go first, as a directory can be removed only when empty.
    for (const std::string& name : real_.list(path)) remove_tree(path + "/" + name);
    real_.remove_directory(path);
  } catch (const FileError&) {
    real_.remove(path);  // not a directory
  }
}

void FaultyFileSystem::take_back(const EntryChange& c) {
  auto put = [&](const std::string& path, const std::string& content) {
    real_.remove(path);
    auto file = real_.open(path, os::OpenMode::create_new);
    file->set_permissions(c.mode);
    file->write_at(
        0, std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
    file->close();
  };
  switch (c.kind) {
    case EntryChange::Kind::create: remove_tree(c.path); break;
    case EntryChange::Kind::remove:
      if (c.directory) {
        real_.make_directory(c.path, 0700);
      } else {
        put(c.path, c.saved.value_or(""));
      }
      break;
    case EntryChange::Kind::rename:
      // The moved file has to leave the target name before the content it replaced is put back
      // there; the other way round would destroy it.
      real_.rename(c.to, c.path);
      if (c.saved) put(c.to, *c.saved);
      break;
  }
}

std::unique_ptr<os::File> FaultyFileSystem::adopt(std::unique_ptr<os::File> real,
                                                  os::OpenMode mode) {
  const std::string path = normal(real->path());
  // Only the first opening of a path sets its baseline. A reopened file keeps the content of its
  // last sync, otherwise unsynced writes would count as durable. A new file starts as nullopt,
  // meaning nothing of it is durable, which differs from an empty synced file.
  if (remembering_ && synced_.count(path) == 0) {
    if (mode == os::OpenMode::create_new) {
      synced_[path] = std::nullopt;
    } else {
      synced_[path] = whole_content(*real);
    }
  }
  return std::make_unique<FaultyFile>(*this, std::move(real));
}

// What the device holds for `path` for sure: its content at its last sync
// when it is remembered, else what it holds now.
std::optional<unsigned> FaultyFileSystem::mode_of(const std::string& path) {
  try {
    // Opened through real_, so this look neither counts as an operation nor triggers the planned
    // failure.
    auto file = real_.open(path, os::OpenMode::read_only);
    const unsigned mode = file->permissions();
    file->close();
    return mode;
  } catch (const FileError&) {
    return std::nullopt;
  }
}

std::optional<std::string> FaultyFileSystem::durable_content(const std::string& path) {
  const auto it = synced_.find(path);
  // For a remembered file the unsynced writes are left out on purpose; one never synced gives the
  // empty text.
  if (it != synced_.end()) return it->second.value_or("");
  try {
    auto file = real_.open(path, os::OpenMode::read_only);
    std::string content = whole_content(*file);
    file->close();
    return content;
  } catch (const FileError&) {
    return std::nullopt;
  }
}

void FaultyFileSystem::created(const std::string& path, bool directory) {
  if (!remembering_ || !forgetting_entries_) return;
  entries_.push_back(
      {EntryChange::Kind::create, parent_of(path), normal(path), {}, directory, {}, 0600});
}

void FaultyFileSystem::removing(const std::string& given, bool directory) {
  if (!remembering_) return;
  const std::string path = normal(given);
  if (forgetting_entries_) {
    std::optional<std::string> saved;
    if (!directory) saved = durable_content(path);
    // A file whose content cannot be read gets no entry, as there would be nothing to restore.
    if (directory || saved) {
      entries_.push_back({EntryChange::Kind::remove,
                          parent_of(path),
                          path,
                          {},
                          directory,
                          std::move(saved),
                          mode_of(path).value_or(0600)});
    }
  }
  // The path is forgotten, so crash does not write the removed file back from its old content;
  // only the entry recorded above can restore it.
  synced_.erase(path);
  std::erase_if(unsynced_, [&](const UnsyncedWrite& w) { return w.path == path; });
}

FaultyFileSystem::PendingRename FaultyFileSystem::renaming(const std::string& from,
                                                           const std::string& to) {
  PendingRename r{
      {EntryChange::Kind::rename, parent_of(from), normal(from), normal(to), false, {}, 0600}};
  if (remembering_) {
    // Stays empty when nothing is at the target, and take_back then only moves the name back.
    r.change.saved = durable_content(r.change.to);
    r.change.mode = mode_of(r.change.to).value_or(0600);
  }
  return r;
}

void FaultyFileSystem::renamed(PendingRename r) {
  if (!remembering_) return;
  const EntryChange& c = r.change;
  // The names remembered move with the file or directory renamed.
  std::map<std::string, std::optional<std::string>> now;
  for (auto& [path, content] : synced_) {
    if (path == c.to) continue;  // replaced
    // Also covers files below a renamed directory; paths outside it keep their key.
    now[moved(path, c.path, c.to).value_or(path)] = std::move(content);
  }
  synced_ = std::move(now);
  for (UnsyncedWrite& w : unsynced_) {
    if (auto m = moved(w.path, c.path, c.to)) w.path = *m;
  }
  if (forgetting_entries_) entries_.push_back(std::move(r.change));
}

void FaultyFileSystem::directory_synced(const std::string& dir) {
  const std::string d = normal(dir);
  for (const EntryChange& c : entries_) {
    // A file whose name is now durable exists after a crash, empty if
    // nothing of it was synced.
    if (c.dir != d || c.kind != EntryChange::Kind::create || c.directory) continue;
    const auto it = synced_.find(c.path);
    // Without this, a nullopt content would make crash drop a file whose name had reached the
    // device.
    if (it != synced_.end() && !it->second) it->second.emplace();
  }
  // Durable changes leave the list, so a crash no longer takes them back.
  std::erase_if(entries_, [&](const EntryChange& c) { return c.dir == d; });
}

std::unique_ptr<os::Directory> FaultyFileSystem::open_directory(const std::string& path) {
  tick(FileOp::open, path);
  return std::make_unique<FaultyDirectory>(*this, real_.open_directory(path));
}

std::uint32_t FaultyFileSystem::user_id() { return user_ ? *user_ : real_.user_id(); }

// Plans one failure at the nth operation of this kind from now on, not from the start of the
// counts: with nth 2 the next one passes, the second fails and the third passes again. A new plan
// replaces the one before it, as all planning methods share failure_.
void FaultyFileSystem::fail(FileOp op, int nth, int code, std::size_t partial) {
  failure_ = Failure{op, nth, code, partial};
}

void FaultyFileSystem::fail_from(FileOp op, int nth, int code) {
  failure_ = Failure{op, nth, code, 0, true};
}

int FaultyFileSystem::count(FileOp op) const {
  auto it = counts_.find(op);
  return it == counts_.end() ? 0 : it->second;
}

int FaultyFileSystem::total() const {
  int n = 0;
  for (const auto& [op, c] : counts_) n += c;
  return n;
}

void FaultyFileSystem::stop_at(FileOp op, int nth) {
  failure_ = Failure{op, nth, EIO, 0, false, true};
}

// Runs before each real operation. It counts first, so refused operations are in the counts too,
// then checks in order: killed, stopped, and the planned failure. It returns a byte count only for
// a partial write, which the caller must carry out and then report with failing_code(); in other
// cases it returns nothing or throws.
std::optional<std::size_t> FaultyFileSystem::tick(FileOp op, const std::string& path) {
  ++counts_[op];
  if (op == FileOp::sync) sync_paths_.push_back(path);
  // The countdown covers operations of all kinds, and 0 means no kill is planned. Once killed,
  // even close fails, unlike after a stop.
  if (killed_ || (kill_countdown_ > 0 && --kill_countdown_ == 0)) {
    killed_ = true;
    throw FileError(op, path, EIO, "the program was killed");
  }
  if (stopped_ && op != FileOp::close) throw FileError(op, path, EIO);
  if (failure_ && failure_->op == op && failure_->stops) {
    if (--failure_->remaining > 0) return std::nullopt;
    failure_.reset();
    stopped_ = true;
    throw FileError(op, path, EIO);
  }
  // The plan is kept at remaining 1 rather than reset: with nth 3 two operations count it down
  // from 3 to 1, then the third and all later ones of this kind fail.
  if (failure_ && failure_->op == op && failure_->sticky && failure_->remaining <= 1) {
    throw FileError(op, path, failure_->code);
  }
  if (failure_ && failure_->op == op && --failure_->remaining == 0) {
    const Failure f = *failure_;
    // Cleared before the error leaves, so a retry of the same operation can succeed.
    failure_.reset();
    if (op == FileOp::write && f.partial > 0) {
      failing_code_ = f.code;
      return f.partial;
    }
    throw FileError(op, path, f.code);
  }
  return std::nullopt;
}

bool FaultyFileSystem::refuses_writes(const std::string& path, os::OpenMode mode) const {
  if (mode == os::OpenMode::read_only) return false;
  // Without a '/', npos + 1 wraps to 0 and the whole path is taken as the name. Endings are
  // compared with this last part only, whereas read_only_ needs the full path as given.
  const std::string name = path.substr(path.find_last_of('/') + 1);
  return read_only_.count(path) != 0 ||
         std::any_of(read_only_names_.begin(), read_only_names_.end(),
                     [&](const std::string& end) { return name.ends_with(end); });
}

std::unique_ptr<os::File> FaultyFileSystem::open(const std::string& path, os::OpenMode mode) {
  tick(FileOp::open, path);
  if (refuses_writes(path, mode)) {
    throw os::FileError(FileOp::open, path, EACCES, "read-only file");
  }
  auto file = adopt(real_.open(path, mode), mode);
  if (mode == os::OpenMode::create_new) created(path, false);
  return file;
}

void FaultyFileSystem::remove(const std::string& path) {
  tick(FileOp::remove, path);
  removing(path, false);
  real_.remove(path);
}

os::Found FaultyFileSystem::find(const std::string& path) {
  tick(FileOp::find, path);
  return real_.find(path);
}

os::FileStamp FaultyFileSystem::stamp(const std::string& path) {
  tick(FileOp::status, path);
  return real_.stamp(path);
}

void FaultyFileSystem::make_directory(const std::string& path, unsigned mode) {
  tick(FileOp::make_directory, path);
  real_.make_directory(path, mode);
  created(path, true);
}

std::vector<std::string> FaultyFileSystem::list(const std::string& dir) {
  tick(FileOp::list, dir);
  return real_.list(dir);
}

void FaultyFileSystem::rename(const std::string& from, const std::string& to) {
  tick(FileOp::rename, from);
  auto pending = renaming(from, to);
  real_.rename(from, to);
  renamed(std::move(pending));
}

void FaultyFileSystem::remove_directory(const std::string& path) {
  tick(FileOp::remove, path);
  removing(path, true);
  real_.remove_directory(path);
}

void FaultyFileSystem::sync_directory(const std::string& path) {
  tick(FileOp::sync, path);
  if (!skip_device_syncs_) real_.sync_directory(path);
  directory_synced(path);
}

std::vector<std::function<bool(std::size_t)>> kept_subsets(std::size_t n) {
  std::vector<std::function<bool(std::size_t)>> subsets;
  // Up to 6 writes, all 2^n choices are tried, at most 64; bit i of `kept` stands for write i, so
  // 5 keeps writes 0 and 2. Beyond that the number would grow too fast, and only none, all, each
  // one alone and all but one are tried: 16 choices for 7 writes.
  if (n <= 6) {
    for (std::uint32_t kept = 0; kept < (1u << n); ++kept) {
      subsets.emplace_back([kept](std::size_t i) { return (kept >> i & 1u) != 0; });
    }
    return subsets;
  }
  subsets.emplace_back([](std::size_t) { return false; });
  subsets.emplace_back([](std::size_t) { return true; });
  for (std::size_t one = 0; one < n; ++one) {
    // `one` is captured by value, since the functions are called after the loop has ended.
    subsets.emplace_back([one](std::size_t i) { return i == one; });
    subsets.emplace_back([one](std::size_t i) { return i != one; });
  }
  return subsets;
}

}  // namespace quillet::testing
