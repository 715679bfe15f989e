// A scratch data directory for the PAF layer's tests: real files in a
// temporary directory, reached through a counting, fault-injecting file
// system that also remembers the mode of every open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/file_system.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace quillet::paf {

using Bytes = std::vector<std::uint8_t>;

class ModeLog : public os::FileSystem {
 public:
  explicit ModeLog(os::FileSystem& real) : real_(real) {}
  std::unique_ptr<os::File> open(const std::string& path, os::OpenMode mode) override {
    modes.push_back(mode);
    return real_.open(path, mode);
  }
  void remove(const std::string& path) override { real_.remove(path); }
  os::Found find(const std::string& path) override { return real_.find(path); }

  std::vector<os::OpenMode> modes;

 private:
  os::FileSystem& real_;
};

struct Disk {
  testing::TempDir dir;
  std::unique_ptr<os::FileSystem> posix = os::make_posix_file_system();
  testing::FaultyFileSystem faulty{*posix};
  ModeLog fs{faulty};

  // The DOS-style data directory, as ProgramState holds it.
  std::string data_dir() const { return dir.str() + "\\"; }
  std::string path(const std::string& name) const { return data_dir() + name; }

  void put(const std::string& name, const Bytes& bytes) const {
    testing::write_file(dir.file(name), std::string(bytes.begin(), bytes.end()));
  }
  Bytes get(const std::string& name) const {
    const std::string s = testing::read_file(dir.file(name));
    return Bytes(s.begin(), s.end());
  }
};

// `count` records of `size` bytes where every byte is distinct from its
// neighbours and never zero, so a changed or shifted byte shows.
inline Bytes patterned(std::size_t count, std::size_t size) {
  Bytes b(count * size);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(1 + i % 251);
  return b;
}

}  // namespace quillet::paf
