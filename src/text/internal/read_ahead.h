// A text file read from its start in one call: a text is sniffed for what
// it is, then decoded from its first bytes, and a small one is wholly
// held after a single read, so that a map of a thousand short texts costs
// one read of each rather than four. Reads past what is held go to the
// file itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "os/file_system.h"

namespace quillet::text {

class ReadAhead : public os::File {
 public:
  // Reads the first bytes of `file` (all of a small one). `file` must
  // outlive this.
  explicit ReadAhead(os::File& file);

  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override;
  void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    file_.write_at(offset, bytes);
  }
  std::uint64_t length() override { return length_; }
  void sync() override { file_.sync(); }
  void close() override { file_.close(); }
  os::FileStamp stamp() override { return file_.stamp(); }
  const std::string& path() const override { return file_.path(); }

 private:
  os::File& file_;
  std::uint64_t length_;
  std::vector<std::uint8_t> held_;  // the file's bytes from its start
  bool whole_ = false;              // held_ is the whole file
};

}  // namespace quillet::text
