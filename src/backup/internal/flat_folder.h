// The files of one backup kept directly in quillet-backups, each named
// by the backup's ID and a dot before its own name
// ("000042_2026-12-25_10-41-33Z.INDIV2.DAT"), seen as a folder of their
// own: one sync of quillet-backups makes every name of a new backup
// durable, where a folder of its own would need its sync and then that
// of its name in quillet-backups. Every reader of a backup folder reads
// these through the same interface, at quillet-backups' descriptor and
// never through a link.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "os/file_system.h"

namespace quillet::backup {

class FlatFolder : public os::Directory {
 public:
  // The files of the backup `id` in `top`, which must outlive it.
  FlatFolder(os::Directory& top, const std::string& id)
      : top_(top), prefix_(id + "."), path_(top.path() + prefix_) {}

  // quillet-backups' path and the prefix: a name appended is the file's
  // host path.
  const std::string& path() const override { return path_; }
  // quillet-backups itself, whose owner is the backup's.
  os::EntryStatus status() override { return top_.status(); }
  os::EntryStatus status(const std::string& name) override { return top_.status(prefix_ + name); }
  std::vector<std::string> list() override;
  std::unique_ptr<os::Directory> open_directory(const std::string& name) override {
    return top_.open_directory(prefix_ + name);
  }
  std::unique_ptr<os::File> open(const std::string& name, os::OpenMode mode) override {
    return top_.open(prefix_ + name, mode);
  }
  void make_directory(const std::string& name, unsigned mode) override {
    top_.make_directory(prefix_ + name, mode);
  }
  void remove(const std::string& name) override { top_.remove(prefix_ + name); }
  void remove_directory(const std::string& name) override { top_.remove_directory(prefix_ + name); }
  void rename(const std::string& from, const std::string& to) override {
    top_.rename(prefix_ + from, prefix_ + to);
  }
  void sync() override { top_.sync(); }
  void set_owner(const std::string& name, std::uint32_t owner, std::uint32_t group) override {
    top_.set_owner(prefix_ + name, owner, group);
  }

 private:
  os::Directory& top_;
  std::string prefix_;
  std::string path_;
};

}  // namespace quillet::backup
