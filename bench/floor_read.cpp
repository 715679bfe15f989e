// quillet_floor_read DIR [write]: the floors of quillet export, for
// scripts/bench: the four PAF files read once, 1 MiB at a time, the least
// an export of everything they hold can cost; with "write", every byte
// read is also written once to a new file, FLOOR.OUT, synced and renamed
// into place, the least an export that writes as much as it reads can
// cost.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const bool write = argc == 3 && std::string(argv[2]) == "write";
  if (argc != 2 && !write) {
    std::fprintf(stderr, "usage: %s DIR [write]\n", argv[0]);
    return 2;
  }
  const std::string out_path = std::string(argv[1]) + "/.FLOOR.OUT.tmp";
  int out = -1;
  if (write) {
    out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
      std::perror(out_path.c_str());
      return 1;
    }
  }
  std::vector<char> mib(1 << 20);
  for (const char* name : {"INDIV2.DAT", "NAME2.DAT", "MARR2.DAT", "NOTES2.DAT"}) {
    const std::string path = std::string(argv[1]) + "/" + name;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::perror(path.c_str());
      return 1;
    }
    for (off_t at = 0;; at += static_cast<off_t>(mib.size())) {
      const ssize_t n = pread(fd, mib.data(), mib.size(), at);
      if (n <= 0) break;
      if (out >= 0 && ::write(out, mib.data(), static_cast<std::size_t>(n)) != n) {
        std::perror("write");
        return 1;
      }
    }
    close(fd);
  }
  if (out >= 0) {
    if (fsync(out) != 0 || close(out) != 0 ||
        rename(out_path.c_str(), (std::string(argv[1]) + "/FLOOR.OUT").c_str()) != 0) {
      std::perror(out_path.c_str());
      return 1;
    }
  }
  return 0;
}
