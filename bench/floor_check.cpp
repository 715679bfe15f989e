// quillet_floor_check DIR: the floor of the note check with every record to
// clean, for scripts/bench: NOTES2.DAT read and written back 1 MiB at a
// time, the least a rewrite of every record can cost.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string path = std::string(argv[1]) + "/NOTES2.DAT";
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    std::perror(path.c_str());
    return 1;
  }
  std::vector<char> mib(1 << 20);
  for (off_t at = 0;; at += static_cast<off_t>(mib.size())) {
    const ssize_t n = pread(fd, mib.data(), mib.size(), at);
    if (n <= 0) break;
    if (pwrite(fd, mib.data(), static_cast<std::size_t>(n), at) != n) {
      std::perror("pwrite");
      return 1;
    }
  }
  close(fd);
  return 0;
}
