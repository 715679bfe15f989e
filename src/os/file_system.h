// The small file interface under every file access of the program: PAF
// records, the text file and REPEAT.$$$. The POSIX implementation is the
// real thing; tests wrap it to count operations and to make any one of them
// fail. Nothing reads or writes a file any other way.
//
// Paths are host paths ('/' separated). A relative path is taken from the
// file system's base directory, which for the program is the current
// directory.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::os {

enum class OpenMode {
  read_only,
  read_write,  // never creates the file
  create_new,  // a new file; fails if the name exists, never follows a link
};

// What identifies a file's contents cheaply: when none of these changed,
// nobody wrote the file in between.
struct FileStamp {
  std::uint64_t size = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modified_ns = 0;  // last change of the contents
  std::int64_t changed_ns = 0;   // last change of the contents or the file's status
  bool operator==(const FileStamp&) const = default;
};

class File {
 public:
  virtual ~File() = default;

  // Reads up to out.size() bytes from `offset`; returns how many were read,
  // fewer only where the file ends.
  virtual std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
  // Writes all the bytes at `offset`; a write beyond the end extends the file.
  virtual void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  virtual std::uint64_t length() = 0;
  // Makes what was written durable before anything written later.
  virtual void sync() = 0;
  // Reports a failed close; a second close does nothing.
  virtual void close() = 0;
  // The file's stamp as it is now. A file without one gives its length.
  virtual FileStamp stamp() { return {length()}; }
  // Takes an advisory write lock on the whole file that lasts as long as
  // this open file does, and that other programs honouring such locks see
  // (across a network file system too). False when another program holds
  // one; a failure of the machine throws. REQUIRES: opened read_write.
  // A file that no one else can open takes it always.
  virtual bool try_lock() { return true; }
  // The same for a shared read lock, which many readers may hold at once
  // and a writer's lock excludes: what a reader holds while it reads, so
  // that it reads no file a writer is changing and no writer starts
  // meanwhile. False when another program holds a write lock.
  // REQUIRES: opened for reading.
  virtual bool try_read_lock() { return true; }
  // Cuts the file to `length` bytes (the undo of a write that made it
  // grow). A file that cannot fails (ENOTSUP, as a write).
  virtual void truncate(std::uint64_t length);

  virtual const std::string& path() const = 0;

  // The permission bits (mode & 07777), read and set; a backup's copies
  // keep the originals' modes. A file that cannot say fails (ENOTSUP).
  virtual unsigned permissions();
  virtual void set_permissions(unsigned mode);
};

// File names compared as PAF's are, without regard to the case of the
// letters a-z: the one rule behind find and the backups' names.
bool same_file_name(std::string_view a, std::string_view b);

struct Found {
  enum class Kind { file, no_file, no_directory };
  Kind kind = Kind::no_directory;
  std::string path;  // the name as it stands in the directory, when found
  // The other names in that directory that differ from `path` only in
  // case (INDIV2.DAT beside indiv2.dat), in name order: which one PAF
  // reads is not known, so a database holding them is not written.
  std::vector<std::string> others;
};

// What a directory says of one of its names, without following a link.
struct EntryStatus {
  enum class Kind { missing, file, directory, symlink, other };
  Kind kind = Kind::missing;
  unsigned mode = 0;        // the permission bits (mode & 07777)
  std::uint32_t owner = 0;  // the owner's user id
  std::uint32_t group = 0;  // the group's id
  std::uint64_t size = 0;
  std::uint64_t links = 0;  // hard links
};

// An open directory, whose names are reached at its descriptor: what it
// opens, lists, creates, renames and removes is in this directory even if
// its path is renamed or replaced meanwhile, and a name that is a
// symbolic link is never followed (opening it fails with ELOOP). For the
// backups of a database, where a planted link must lead nowhere. Names
// are single components: one holding a '/' or being "." or ".." fails
// (EINVAL).
class Directory {
 public:
  virtual ~Directory() = default;
  // The host path it was opened under, ending in '/'.
  virtual const std::string& path() const = 0;
  // The directory itself, as it is now.
  virtual EntryStatus status() = 0;
  // A name in it; Kind::missing when there is none.
  virtual EntryStatus status(const std::string& name) = 0;
  // The names in it, without "." and "..", in no order.
  virtual std::vector<std::string> list() = 0;
  virtual std::unique_ptr<Directory> open_directory(const std::string& name) = 0;
  // As FileSystem::open, but never through a link.
  virtual std::unique_ptr<File> open(const std::string& name, OpenMode mode) = 0;
  // Creates a directory with `mode`; a name that exists fails (EEXIST).
  virtual void make_directory(const std::string& name, unsigned mode) = 0;
  // Removes a name that is not a directory (a link itself); a name that
  // does not exist is no failure.
  virtual void remove(const std::string& name) = 0;
  // Removes an empty directory.
  virtual void remove_directory(const std::string& name) = 0;
  // Gives `from` the name `to` in one step, replacing what `to` was.
  virtual void rename(const std::string& from, const std::string& to) = 0;
  // Makes its names (created, renamed or removed) durable.
  virtual void sync() = 0;
  // Gives the entry `name` (never what a link points to) to `owner` and
  // `group`: what root makes among another user's files is that user's.
  virtual void set_owner(const std::string& name, std::uint32_t owner, std::uint32_t group) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens a regular file. Anything else (a directory: EISDIR; a device, a
  // FIFO, a socket) is refused at once, before any read, and never waits:
  // such a refusal is a FileError without a system code whose detail names
  // the kind ("a FIFO, not a regular file"). In a folder that someone
  // other than the user running controls (another user's, or one that
  // group or others may write) the last component is not followed when it
  // is a link, and a file that folder's owner could not have written (a
  // third user's, or the user running's with other names elsewhere) is
  // refused: UnsafeFile (file_error.h), naming it.
  virtual std::unique_ptr<File> open(const std::string& path, OpenMode mode) = 0;
  // Removes a name (a link itself, not what it points to). A name that
  // does not exist is no failure.
  virtual void remove(const std::string& path) = 0;
  // Looks for the last component of `path` in its directory without regard
  // to case (an exact match wins). Creates, opens and changes nothing.
  virtual Found find(const std::string& path) = 0;
  // The stamp of the file that `path` names now, as open would reach it:
  // a file replaced under its name since it was opened has another
  // identity than the open file. A name that is not there fails (ENOENT).
  // By default the name is opened read-only and its stamp taken.
  virtual FileStamp stamp(const std::string& path);

  // Directories and names, for the backups of a database and their undo.
  // A file system that has no such thing fails them (ENOTSUP), so a
  // wrapper that does not pass them on stops a backup rather than skip it.
  // Creates a directory with `mode`; a name that exists fails (EEXIST).
  virtual void make_directory(const std::string& path, unsigned mode);
  // The names in a directory, without "." and "..", in no order.
  virtual std::vector<std::string> list(const std::string& dir);
  // Replaces `to` with `from` in one step.
  virtual void rename(const std::string& from, const std::string& to);
  // Removes an empty directory.
  virtual void remove_directory(const std::string& path);
  // Makes the directory's names (a file created or renamed in it) durable.
  virtual void sync_directory(const std::string& path);
  // Opens the directory at `path` (following links on the way, as a path
  // the user typed is followed), for work at its descriptor.
  virtual std::unique_ptr<Directory> open_directory(const std::string& path);
  // The user id this program runs as, whose files it trusts.
  virtual std::uint32_t user_id();
};

// A view of a file that someone else holds open (the session's open
// files), so that a record file can read and write it while the holder
// keeps owning it and decides when it closes. Closing the view does
// nothing. REQUIRES: the file outlives the view.
class BorrowedFile : public File {
 public:
  explicit BorrowedFile(File& file) : file_(file) {}
  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    return file_.read_at(offset, out);
  }
  void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    file_.write_at(offset, bytes);
  }
  std::uint64_t length() override { return file_.length(); }
  void sync() override { file_.sync(); }
  void close() override {}
  FileStamp stamp() override { return file_.stamp(); }
  bool try_lock() override { return file_.try_lock(); }
  bool try_read_lock() override { return file_.try_read_lock(); }
  const std::string& path() const override { return file_.path(); }
  void truncate(std::uint64_t length) override { file_.truncate(length); }
  unsigned permissions() override { return file_.permissions(); }
  void set_permissions(unsigned mode) override { file_.set_permissions(mode); }

 private:
  File& file_;
};

// A file system that passes every call on to another: what changes only
// some of them (a few names opened otherwise, a test's meddling) derives
// from it and overrides those, and passes on all the rest, the directory
// calls a backup needs included. REQUIRES: `real` outlives it.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& real) : real_(real) {}
  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
    return real_.open(path, mode);
  }
  void remove(const std::string& path) override { real_.remove(path); }
  Found find(const std::string& path) override { return real_.find(path); }
  FileStamp stamp(const std::string& path) override { return real_.stamp(path); }
  void make_directory(const std::string& path, unsigned mode) override {
    real_.make_directory(path, mode);
  }
  std::vector<std::string> list(const std::string& dir) override { return real_.list(dir); }
  void rename(const std::string& from, const std::string& to) override { real_.rename(from, to); }
  void remove_directory(const std::string& path) override { real_.remove_directory(path); }
  void sync_directory(const std::string& path) override { real_.sync_directory(path); }
  std::unique_ptr<Directory> open_directory(const std::string& path) override {
    return real_.open_directory(path);
  }
  std::uint32_t user_id() override { return real_.user_id(); }

 private:
  FileSystem& real_;
};

// The POSIX file system, with relative paths taken from `base`.
std::unique_ptr<FileSystem> make_posix_file_system(std::string base = ".");

}  // namespace quillet::os
