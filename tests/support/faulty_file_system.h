// A FileSystem wrapper for tests: counts every operation that reaches the
// file system or a file opened through it, and makes a chosen one fail
// with a chosen errno, as a full disk or a failing device would.
#pragma once

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "paf/file_error.h"
#include "paf/file_system.h"

namespace quillet::testing {

class FaultyFileSystem : public paf::FileSystem {
 public:
  explicit FaultyFileSystem(paf::FileSystem& real) : real_(real) {}

  // The nth operation from now (1 = the next one) of kind `op` throws
  // FileError with `code`; a write that fails first writes `partial`
  // bytes of its data, as a write cut short by a full disk does.
  void fail(paf::FileOp op, int nth, int code = EIO, std::size_t partial = 0);
  void clear_failure() { failure_.reset(); }
  // Opening `path` (a host path as open() gets it) for writing fails with
  // EACCES, as a read-only file does for anyone but root.
  void read_only(std::string path) { read_only_.insert(std::move(path)); }

  int count(paf::FileOp op) const;
  int total() const;
  void reset_counts() { counts_.clear(); }

  std::unique_ptr<paf::File> open(const std::string& path, paf::OpenMode mode) override;
  void remove(const std::string& path) override;
  paf::Found find(const std::string& path) override;
  void make_directory(const std::string& path, unsigned mode) override;
  std::vector<std::string> list(const std::string& dir) override;
  void rename(const std::string& from, const std::string& to) override;
  void remove_directory(const std::string& path) override;
  void sync_directory(const std::string& path) override;

  // Called by the files it hands out: counts op and throws if it is the
  // one chosen to fail. Returns the partial byte count for a failing write.
  std::optional<std::size_t> tick(paf::FileOp op, const std::string& path);

 private:
  struct Failure {
    paf::FileOp op;
    int remaining;
    int code;
    std::size_t partial;
  };

  paf::FileSystem& real_;
  std::map<paf::FileOp, int> counts_;
  std::optional<Failure> failure_;
  std::set<std::string> read_only_;
};

}  // namespace quillet::testing
