#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "os/file_error.h"
#include "os/file_system.h"

namespace quillet::os {
namespace {

// The names in an open directory stream but "." and "..", which it closes.
std::vector<std::string> names_in(DIR* d) {
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(d);
  return names;
}

std::int64_t nanoseconds(const timespec& t) {
  return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

FileStamp stamp_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_dev),
          static_cast<std::uint64_t>(st.st_ino), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

class PosixFile : public File {
 public:
  // `length` is the size found at the open, if it was looked at then.
  PosixFile(int fd, std::string path, std::optional<std::uint64_t> length)
      : fd_(fd), path_(std::move(path)), opened_length_(length) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n =
          ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        throw FileError(FileOp::read, path_, errno);
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    opened_length_.reset();
    measured_.reset();
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                 static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        throw FileError(FileOp::write, path_, errno);
      }
      done += static_cast<std::size_t>(n);
    }
  }

  std::uint64_t length() override {
    if (opened_length_) return *opened_length_;
    const FileStamp now = measure();
    measured_ = now;
    return now.size;
  }

  void sync() override {
#if defined(__APPLE__)
    const int rc = ::fsync(fd_);
#else
    const int rc = ::fdatasync(fd_);
#endif
    if (rc != 0) throw FileError(FileOp::sync, path_, errno);
  }

  FileStamp stamp() override {
    // The look that length() just took, if nothing was written since, is
    // the stamp as it is now: a file is not looked at twice in a row. It
    // serves once, so that a file held open for long is looked at afresh.
    if (measured_) {
      const FileStamp now = *measured_;
      measured_.reset();
      return now;
    }
    return measure();
  }

  bool try_lock() override { return take_lock(F_WRLCK); }
  bool try_read_lock() override { return take_lock(F_RDLCK); }

  // An advisory lock of `type` (F_WRLCK, F_RDLCK) on the whole file.
  bool take_lock(short type) {
    // An open file description lock: it belongs to this open file, not to
    // the process, so closing another handle of the same file (the engine
    // opens and closes the data files for every individual) keeps it.
    struct flock lk {};
    lk.l_type = type;
    lk.l_whence = SEEK_SET;
    lk.l_start = 0;
    lk.l_len = 0;  // the whole file, however far it grows
    int rc;
    do {
      rc = ::fcntl(fd_, F_OFD_SETLK, &lk);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return true;
    if (errno == EAGAIN || errno == EACCES) return false;
    throw FileError(FileOp::lock, path_, errno);
  }

  void close() override {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) throw FileError(FileOp::close, path_, errno);
  }

  const std::string& path() const override { return path_; }

  void truncate(std::uint64_t length) override {
    opened_length_.reset();
    measured_.reset();
    int rc;
    do {
      rc = ::ftruncate(fd_, static_cast<off_t>(length));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) throw FileError(FileOp::write, path_, errno);
  }

  unsigned permissions() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw FileError(FileOp::permissions, path_, errno);
    return static_cast<unsigned>(st.st_mode) & 07777u;
  }

  void set_permissions(unsigned mode) override {
    measured_.reset();
    if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) {
      throw FileError(FileOp::permissions, path_, errno);
    }
  }

 private:
  FileStamp measure() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw FileError(FileOp::length, path_, errno);
    return stamp_of(st);
  }

  int fd_;
  std::string path_;
  // The size seen by the open's fstat, good until this file writes, so
  // that a file is not looked at twice in a row.
  std::optional<std::uint64_t> opened_length_;
  // What length() saw, until this file writes or stamp() takes it.
  std::optional<FileStamp> measured_;
};

EntryStatus entry_status(const struct stat& st) {
  EntryStatus e;
  switch (st.st_mode & S_IFMT) {
    case S_IFREG: e.kind = EntryStatus::Kind::file; break;
    case S_IFDIR: e.kind = EntryStatus::Kind::directory; break;
    case S_IFLNK: e.kind = EntryStatus::Kind::symlink; break;
    default: e.kind = EntryStatus::Kind::other; break;
  }
  e.mode = static_cast<unsigned>(st.st_mode) & 07777u;
  e.owner = static_cast<std::uint32_t>(st.st_uid);
  e.group = static_cast<std::uint32_t>(st.st_gid);
  e.size = static_cast<std::uint64_t>(st.st_size);
  e.links = static_cast<std::uint64_t>(st.st_nlink);
  return e;
}

// One component of a path, so that a name given to a directory stays in it.
void check_name(const std::string& dir, const std::string& name, FileOp op) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    throw FileError(op, dir + name, EINVAL);
  }
}

int retry_open(const auto& call) {
  int fd;
  do {
    fd = call();
  } while (fd < 0 && errno == EINTR);
  return fd;
}

class PosixDirectory : public Directory {
 public:
  PosixDirectory(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
    if (path_.empty() || path_.back() != '/') path_ += '/';
  }
  ~PosixDirectory() override { ::close(fd_); }
  PosixDirectory(const PosixDirectory&) = delete;
  PosixDirectory& operator=(const PosixDirectory&) = delete;

  const std::string& path() const override { return path_; }

  EntryStatus status() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw FileError(FileOp::status, path_, errno);
    return entry_status(st);
  }

  EntryStatus status(const std::string& name) override {
    check_name(path_, name, FileOp::status);
    struct stat st {};
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return {};
      throw FileError(FileOp::status, path_ + name, errno);
    }
    return entry_status(st);
  }

  std::vector<std::string> list() override {
    // A descriptor of its own: closedir closes it, and reading starts at
    // the beginning however often the directory is listed.
    const int fd =
        retry_open([&] { return ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) throw FileError(FileOp::list, path_, errno);
    DIR* d = ::fdopendir(fd);
    if (d == nullptr) {
      const int code = errno;
      ::close(fd);
      throw FileError(FileOp::list, path_, code);
    }
    return names_in(d);
  }

  std::unique_ptr<Directory> open_directory(const std::string& name) override {
    check_name(path_, name, FileOp::open);
    const int fd = retry_open([&] {
      return ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    });
    if (fd < 0) throw FileError(FileOp::open, path_ + name, errno);
    return std::make_unique<PosixDirectory>(fd, path_ + name);
  }

  std::unique_ptr<File> open(const std::string& name, OpenMode mode) override {
    check_name(path_, name, FileOp::open);
    int flags = O_CLOEXEC | O_NOFOLLOW;
    switch (mode) {
      case OpenMode::read_only: flags |= O_RDONLY; break;
      case OpenMode::read_write: flags |= O_RDWR; break;
      case OpenMode::create_new: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
    }
    const int fd = retry_open([&] { return ::openat(fd_, name.c_str(), flags, 0600); });
    if (fd < 0) throw FileError(FileOp::open, path_ + name, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      const int code = S_ISDIR(st.st_mode) ? EISDIR : errno;
      ::close(fd);
      throw FileError(FileOp::open, path_ + name, code);
    }
    return std::make_unique<PosixFile>(fd, path_ + name, static_cast<std::uint64_t>(st.st_size));
  }

  void make_directory(const std::string& name, unsigned mode) override {
    check_name(path_, name, FileOp::make_directory);
    if (::mkdirat(fd_, name.c_str(), static_cast<mode_t>(mode)) != 0) {
      throw FileError(FileOp::make_directory, path_ + name, errno);
    }
  }

  void remove(const std::string& name) override {
    check_name(path_, name, FileOp::remove);
    if (::unlinkat(fd_, name.c_str(), 0) != 0 && errno != ENOENT) {
      throw FileError(FileOp::remove, path_ + name, errno);
    }
  }

  void remove_directory(const std::string& name) override {
    check_name(path_, name, FileOp::remove);
    if (::unlinkat(fd_, name.c_str(), AT_REMOVEDIR) != 0) {
      throw FileError(FileOp::remove, path_ + name, errno);
    }
  }

  void rename(const std::string& from, const std::string& to) override {
    check_name(path_, from, FileOp::rename);
    check_name(path_, to, FileOp::rename);
    if (::renameat(fd_, from.c_str(), fd_, to.c_str()) != 0) {
      throw FileError(FileOp::rename, path_ + from, errno);
    }
  }

  void sync() override {
    if (::fsync(fd_) != 0) throw FileError(FileOp::sync, path_, errno);
  }

  void set_owner(const std::string& name, std::uint32_t owner, std::uint32_t group) override {
    check_name(path_, name, FileOp::permissions);
    if (::fchownat(fd_, name.c_str(), static_cast<uid_t>(owner), static_cast<gid_t>(group),
                   AT_SYMLINK_NOFOLLOW) != 0) {
      throw FileError(FileOp::permissions, path_ + name, errno);
    }
  }

 private:
  int fd_;
  std::string path_;
};

// A folder opened only to open names in it and look at it: no right to
// list it is needed, as none was to open a file by its path.
#if defined(O_PATH)
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// What a name that is no regular file names, for the open that refuses it.
FileKind kind_of(mode_t mode) {
  if (S_ISFIFO(mode)) return FileKind::fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::device;
  if (S_ISSOCK(mode)) return FileKind::socket;
  return FileKind::other;
}

// The folder a file is opened in, held open while its name is: whether
// a link in it may be followed, and what a file in it may be, is decided by
// who controls it.
struct Folder {
  int fd = -1;
  std::string name;  // the last component of the path
  std::uint32_t owner = 0;
  unsigned mode = 0;
  std::uint32_t user = 0;  // the user running
  Folder() = default;
  Folder(Folder&& o) noexcept
      : fd(std::exchange(o.fd, -1)),
        name(std::move(o.name)),
        owner(o.owner),
        mode(o.mode),
        user(o.user) {}
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  Folder& operator=(Folder&&) = delete;
  ~Folder() {
    if (fd >= 0) ::close(fd);
  }
  // A folder that is not the user's own private one: someone else may have
  // put a link or a file there, so no link in it is followed and only a
  // file that its owner could have written is used (root working in
  // another user's folder does only what that user could do).
  bool foreign() const { return owner != user || (mode & 022u) != 0; }
  // Why a regular file opened in a foreign folder may not be used: one of
  // a user that is neither the folder's owner nor the one running, or one
  // of the user running (root) that has other names elsewhere, which the
  // folder's owner could have linked to from a file that is not theirs.
  std::optional<UnsafeFile::Why> refusal(const struct stat& st) const {
    const auto uid = static_cast<std::uint32_t>(st.st_uid);
    if (uid == owner) return std::nullopt;
    if (uid != user) return UnsafeFile::Why::other_owner;
    if (st.st_nlink > 1) return UnsafeFile::Why::other_names;
    return std::nullopt;
  }
};

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string base) : base_(std::move(base)) {}

  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
    // Non-blocking, so that opening a FIFO with no writer (or a device that
    // waits) returns at once, to be refused below before any read. On a
    // regular file the flag changes nothing.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
      case OpenMode::read_only: flags |= O_RDONLY; break;
      case OpenMode::read_write: flags |= O_RDWR; break;
      case OpenMode::create_new: flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    }
    // The folder is opened once and the name opened in it, so that what
    // is judged of the folder is the folder the file is in.
    const Folder folder = open_folder(path);
    const bool guarded = folder.foreign();
    if (guarded) flags |= O_NOFOLLOW;
    // What is only read keeps its access time: a map of a thousand texts
    // just written would otherwise have each text's inode written back
    // for the one read. Only the file's owner may ask so (EPERM for
    // anyone else's file, which is then opened as usual, as it is where a
    // file system refuses the flag itself: EINVAL).
    const bool keep_atime = mode == OpenMode::read_only;
    const char* name = folder.name.c_str();
    int fd = retry_open(
        [&] { return ::openat(folder.fd, name, flags | (keep_atime ? O_NOATIME : 0), 0644); });
    if (fd < 0 && keep_atime && (errno == EPERM || errno == EINVAL)) {
      fd = retry_open([&] { return ::openat(folder.fd, name, flags, 0644); });
    }
    if (fd < 0) {
      if (errno == ELOOP && guarded) throw UnsafeFile(path, UnsafeFile::Why::link);
      throw FileError(FileOp::open, path, errno);
    }
    // Only regular files are read or written: a device, a FIFO or a socket
    // has no length to trust and may never end. A directory can only come
    // from a read-only open (the kernel refuses the others: EISDIR, EEXIST).
    std::optional<std::uint64_t> length;
    if (mode != OpenMode::create_new) {
      struct stat st {};
      if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        throw FileError(FileOp::open, path, code);
      }
      if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw FileError(FileOp::open, path, EISDIR);
      }
      if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw NotRegularFile(path, kind_of(st.st_mode));
      }
      if (guarded) {
        if (const std::optional<UnsafeFile::Why> why = folder.refusal(st)) {
          ::close(fd);
          throw UnsafeFile(path, *why);
        }
      }
      if (mode == OpenMode::read_only) length = static_cast<std::uint64_t>(st.st_size);
    }
    return std::make_unique<PosixFile>(fd, path, length);
  }

  FileStamp stamp(const std::string& path) override {
    struct stat st {};
    if (::stat(host(path).c_str(), &st) != 0) throw FileError(FileOp::status, path, errno);
    return stamp_of(st);
  }

  void remove(const std::string& path) override {
    if (::unlink(host(path).c_str()) != 0 && errno != ENOENT) {
      throw FileError(FileOp::remove, path, errno);
    }
  }

  void make_directory(const std::string& path, unsigned mode) override {
    if (::mkdir(host(path).c_str(), static_cast<mode_t>(mode)) != 0) {
      throw FileError(FileOp::make_directory, path, errno);
    }
  }

  std::vector<std::string> list(const std::string& dir) override {
    DIR* d = ::opendir(host(dir.empty() ? "." : dir).c_str());
    if (d == nullptr) throw FileError(FileOp::list, dir, errno);
    return names_in(d);
  }

  void rename(const std::string& from, const std::string& to) override {
    if (::rename(host(from).c_str(), host(to).c_str()) != 0) {
      throw FileError(FileOp::rename, from, errno);
    }
  }

  void remove_directory(const std::string& path) override {
    if (::rmdir(host(path).c_str()) != 0) throw FileError(FileOp::remove, path, errno);
  }

  void sync_directory(const std::string& path) override {
    int fd;
    do {
      fd = ::open(host(path.empty() ? "." : path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw FileError(FileOp::sync, path, errno);
    const int rc = ::fsync(fd);
    const int code = errno;
    ::close(fd);
    if (rc != 0) throw FileError(FileOp::sync, path, code);
  }

  Found find(const std::string& path) override {
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string host_dir = host(dir.empty() ? "." : dir);
    DIR* d = ::opendir(host_dir.c_str());
    if (d == nullptr) {
      if (errno == ENOENT || errno == ENOTDIR) return {Found::Kind::no_directory, {}, {}};
      throw FileError(FileOp::find, path, errno);
    }
    std::vector<std::string> matches;
    while (const dirent* e = ::readdir(d)) {
      if (same_file_name(e->d_name, name)) matches.emplace_back(e->d_name);
    }
    ::closedir(d);
    if (name.empty() || matches.empty()) return {Found::Kind::no_file, {}, {}};
    std::sort(matches.begin(), matches.end());
    auto exact = std::find(matches.begin(), matches.end(), name);
    if (exact == matches.end()) exact = matches.begin();
    Found found{Found::Kind::file, dir + *exact, {}};
    for (const std::string& m : matches) {
      if (m != *exact) found.others.push_back(dir + m);
    }
    return found;
  }

  std::unique_ptr<Directory> open_directory(const std::string& path) override {
    const int fd =
        retry_open([&] { return ::open(host(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) throw FileError(FileOp::open, path, errno);
    return std::make_unique<PosixDirectory>(fd, path);
  }

  std::uint32_t user_id() override { return static_cast<std::uint32_t>(::geteuid()); }

 private:
  // The folder of `path` (following links on the way, as a path the user
  // typed is followed) with the path's last component.
  Folder open_folder(const std::string& path) const {
    const std::string h = host(path);
    const auto slash = h.rfind('/');
    Folder f;
    std::string dir(".");
    if (slash == std::string::npos) {
      f.name = h;
    } else {
      dir = std::string_view(h).substr(0, slash + 1);
      f.name = std::string_view(h).substr(slash + 1);
    }
    if (f.name.empty()) f.name = ".";
    f.fd = retry_open([&] { return ::open(dir.c_str(), kFolderFlags); });
    if (f.fd < 0) throw FileError(FileOp::open, path, errno);
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) throw FileError(FileOp::open, path, errno);
    f.owner = static_cast<std::uint32_t>(st.st_uid);
    f.mode = static_cast<unsigned>(st.st_mode) & 07777u;
    f.user = static_cast<std::uint32_t>(::geteuid());
    return f;
  }

  std::string host(const std::string& path) const {
    if (path.empty() || path.front() == '/' || base_ == ".") return path.empty() ? "." : path;
    return base_ + "/" + path;
  }

  std::string base_;
};

}  // namespace

std::unique_ptr<FileSystem> make_posix_file_system(std::string base) {
  return std::make_unique<PosixFileSystem>(std::move(base));
}

}  // namespace quillet::os
