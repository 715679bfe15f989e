// A os::File held in memory: the text read from standard input, and the
// fuzz targets' inputs, go through the same readers as a file on disk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "os/file_system.h"

namespace quillet::os {

class MemoryFile : public File {
 public:
  explicit MemoryFile(std::vector<std::uint8_t> bytes, std::string path = "memory")
      : bytes_(std::move(bytes)), path_(std::move(path)) {}

  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min(out.size(), bytes_.size() - static_cast<std::size_t>(offset));
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
    return n;
  }
  void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (offset + bytes.size() > bytes_.size()) bytes_.resize(offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  std::uint64_t length() override { return bytes_.size(); }
  void sync() override {}
  void close() override {}
  const std::string& path() const override { return path_; }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::string path_;
};

}  // namespace quillet::os
