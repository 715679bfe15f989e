#include "backup/backup_proof.h"

#include <cerrno>

#include "backup/file_copy.h"
#include "backup/sha256.h"
#include "os/file_error.h"

namespace quillet::backup {
namespace {

using Verdict = BackupProof::Verdict;

// Takes what undo would write into a database file, in the order it
// writes it, and keeps only its length and digest. Any write that is not
// the next byte on is a fault of the writer, not a result to hash.
class DigestSink : public os::File {
 public:
  explicit DigestSink(std::string path) : path_(std::move(path)) {}
  std::size_t read_at(std::uint64_t, std::span<std::uint8_t>) override { return 0; }
  void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (offset != size_) throw os::FileError(os::FileOp::write, path_, EINVAL);
    hash_.update(bytes);
    size_ += bytes.size();
  }
  std::uint64_t length() override { return size_; }
  void sync() override {}
  void close() override {}
  void truncate(std::uint64_t length) override {
    if (length != size_) throw os::FileError(os::FileOp::write, path_, EINVAL);
  }
  const std::string& path() const override { return path_; }
  FileState result() { return {size_, to_hex(hash_.finish())}; }

 private:
  std::string path_;
  Sha256 hash_;
  std::uint64_t size_ = 0;
};

// What an undo from the copy `name` would leave in the database's file.
FileState undo_result(os::Directory& folder, const std::string& name) {
  auto copy = folder.open(name, os::OpenMode::read_only);
  DigestSink sink(folder.path() + name);
  const FileState read = overwrite(*copy, sink);
  copy->close();
  FileState written = sink.result();
  // Read and written are one stream here; a difference is a fault.
  if (!(read == written)) throw os::FileError(os::FileOp::read, folder.path() + name, EIO);
  return written;
}

}  // namespace

BackupProof prove_copies(os::Directory& folder, const Trust& trust, const Manifest& m) {
  BackupProof p;
  for (const auto& [name, state] : m.before) {
    if (!made_by_us(folder.status(name), trust, false, kFileMode)) p.files.push_back(name);
  }
  if (!p.files.empty()) {
    p.verdict = Verdict::untrusted;
    return p;
  }
  for (const auto& [name, state] : m.before) {
    if (!(undo_result(folder, name) == state)) p.files.push_back(name);
  }
  if (!p.files.empty()) p.verdict = Verdict::damaged;
  return p;
}

BackupProof prove_backup(os::Directory& top, const BackupFolder& f, const Trust& trust) {
  BackupProof p;
  if (f.state == BackupFolder::State::half_made) {
    p.verdict = Verdict::half_made;
  } else if (f.state == BackupFolder::State::foreign || !f.manifest) {
    p.verdict = Verdict::untrusted;
  } else {
    auto folder = open_backup(top, f);
    p = prove_copies(*folder, trust, *f.manifest);
  }
  return p;
}

}  // namespace quillet::backup
