#include "support/faulty_file_system.h"

#include <algorithm>

namespace quillet::testing {
namespace {

using paf::FileError;
using paf::FileOp;

class FaultyFile : public paf::File {
 public:
  FaultyFile(FaultyFileSystem& fs, std::unique_ptr<paf::File> real)
      : fs_(fs), real_(std::move(real)) {}

  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    fs_.tick(FileOp::read, path());
    return real_->read_at(offset, out);
  }
  void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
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
      fs_.sync_failed(path());
      throw;
    }
    if (!fs_.skips_device_syncs()) real_->sync();
    fs_.synced(path());
  }
  void close() override {
    fs_.tick(FileOp::close, path());
    real_->close();
  }
  void truncate(std::uint64_t length) override {
    fs_.tick(FileOp::write, path());
    real_->truncate(length);
    fs_.truncated(path(), length);
  }
  paf::FileStamp stamp() override {
    fs_.tick(FileOp::length, path());
    return real_->stamp();
  }
  bool try_lock() override {
    fs_.tick(FileOp::lock, path());
    return real_->try_lock();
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
  std::unique_ptr<paf::File> real_;
};

std::string whole_content(paf::File& file) {
  std::string content(file.length(), '\0');
  const std::size_t got =
      file.read_at(0, std::span(reinterpret_cast<std::uint8_t*>(content.data()), content.size()));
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
  unsynced_.push_back({path, offset, std::string(bytes.begin(), bytes.end())});
}

void FaultyFileSystem::truncated(const std::string& path, std::uint64_t length) {
  if (!remembering_) return;
  unsynced_.push_back({path, length, {}, true});
}

void FaultyFileSystem::synced(const std::string& path) {
  if (!remembering_) return;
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

void FaultyFileSystem::sync_failed(const std::string& path) {
  if (!remembering_ || stopped_) return;
  if (std::erase_if(unsynced_, [&](const UnsyncedWrite& w) { return w.path == path; }) > 0) {
    lost_.insert(path);
  }
}

void FaultyFileSystem::crash(const std::function<bool(std::size_t)>& keep) {
  for (const auto& [path, content] : synced_) {
    std::optional<std::string> now = content;
    bool touched = lost_.count(path) != 0;
    for (std::size_t i = 0; i < unsynced_.size(); ++i) {
      if (unsynced_[i].path != path) continue;
      touched = true;
      if (!keep || !keep(i)) continue;
      if (!now) now.emplace();
      apply_write(*now, unsynced_[i]);
    }
    if (!touched) continue;
    real_.remove(path);
    if (!now) continue;
    auto file = real_.open(path, paf::OpenMode::create_new);
    file->write_at(0, std::span(reinterpret_cast<const std::uint8_t*>(now->data()), now->size()));
    file->close();
  }
}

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

std::optional<std::size_t> FaultyFileSystem::tick(FileOp op, const std::string& path) {
  ++counts_[op];
  if (stopped_ && op != FileOp::close) throw FileError(op, path, EIO);
  if (failure_ && failure_->op == op && failure_->stops) {
    if (--failure_->remaining > 0) return std::nullopt;
    failure_.reset();
    stopped_ = true;
    throw FileError(op, path, EIO);
  }
  if (failure_ && failure_->op == op && failure_->sticky && failure_->remaining <= 1) {
    throw FileError(op, path, failure_->code);
  }
  if (failure_ && failure_->op == op && --failure_->remaining == 0) {
    const Failure f = *failure_;
    failure_.reset();
    if (op == FileOp::write && f.partial > 0) {
      failing_code_ = f.code;
      return f.partial;
    }
    throw FileError(op, path, f.code);
  }
  return std::nullopt;
}

std::unique_ptr<paf::File> FaultyFileSystem::open(const std::string& path, paf::OpenMode mode) {
  tick(FileOp::open, path);
  if (mode != paf::OpenMode::read_only && read_only_.count(path) != 0) {
    throw paf::FileError(FileOp::open, path, EACCES, "read-only file");
  }
  auto real = real_.open(path, mode);
  if (remembering_ && synced_.count(path) == 0) {
    if (mode == paf::OpenMode::create_new) {
      synced_[path] = std::nullopt;
    } else {
      synced_[path] = whole_content(*real);
    }
  }
  return std::make_unique<FaultyFile>(*this, std::move(real));
}

void FaultyFileSystem::remove(const std::string& path) {
  tick(FileOp::remove, path);
  real_.remove(path);
}

paf::Found FaultyFileSystem::find(const std::string& path) {
  tick(FileOp::find, path);
  return real_.find(path);
}

void FaultyFileSystem::make_directory(const std::string& path, unsigned mode) {
  tick(FileOp::make_directory, path);
  real_.make_directory(path, mode);
}

std::vector<std::string> FaultyFileSystem::list(const std::string& dir) {
  tick(FileOp::list, dir);
  return real_.list(dir);
}

void FaultyFileSystem::rename(const std::string& from, const std::string& to) {
  tick(FileOp::rename, from);
  real_.rename(from, to);
}

void FaultyFileSystem::remove_directory(const std::string& path) {
  tick(FileOp::remove, path);
  real_.remove_directory(path);
}

void FaultyFileSystem::sync_directory(const std::string& path) {
  tick(FileOp::sync, path);
  real_.sync_directory(path);
}

}  // namespace quillet::testing
