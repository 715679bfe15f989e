// quillet_floor_append DIR TEXT (all | RIN,RIN,...) [sync | prefix | once | backed-up]: the floor
// of a note run, for scripts/bench. It makes only the system calls that the data require, straight,
// with nothing around them: the note check's read of NOTES2.DAT (1 MiB at a time); then for each
// individual the opening of INDIV2.DAT (its length), NOTES2.DAT and the text file, the reading of
// the individual's record, the header, every block of its chain and the
// text, one write of the new blocks, one of the header and one of the
// link (the chain's last block, or the notes pointer for a first note),
// the closing of the three files, and between two individuals the write,
// read and removal of a REPEAT.$$$ of the size the program writes.
//
// With `sync` it is the crash-safe floor: one fdatasync of NOTES2.DAT per
// individual, between its new blocks and header and its link, and one of
// each file at the end. With `prefix` it also syncs INDIV2.DAT at that
// point when the individual before got its first note there, which is
// what keeps the individuals that hold the text a prefix of the run
// after a power loss when individuals are written one at a time: the
// link of one individual must be durable before the next one's can be.
// (The program plans several individuals ahead, and then each link's
// sync is the one sync of the next individual.) With `once` it syncs only
// at the end, each file once: the floor of a run on slow storage, where
// the program commits many individuals with one sync. With `backed-up`
// it is `once` after the least a durable backup takes: INDIV2.DAT and
// NOTES2.DAT copied into a folder of the data directory (64 KiB at a
// time), each copy synced and then the folder once; the floor of a run on
// slow storage with its backup.
//
// The bytes it stores follow the note layout closely enough for sizes and
// offsets to be right; nothing reads them afterwards.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kIndivRecord = 92;
constexpr std::size_t kNotesRefOffset = 90;
constexpr std::size_t kBlock = 256;
constexpr std::size_t kText = 254;  // text bytes a block holds

[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

int open_or_fail(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) fail(path.c_str());
  return fd;
}

std::size_t read_at(int fd, void* out, std::size_t n, off_t at) {
  const ssize_t r = pread(fd, out, n, at);
  if (r < 0) fail("pread");
  return static_cast<std::size_t>(r);
}

void write_at(int fd, const void* bytes, std::size_t n, off_t at) {
  if (pwrite(fd, bytes, n, at) != static_cast<ssize_t>(n)) fail("pwrite");
}

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// The stored stream of a text: a marker, the printable characters, a zero.
std::vector<std::uint8_t> stream_of(const std::string& text) {
  std::vector<std::uint8_t> out;
  std::uint8_t marker = 1;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\r', pos);
    if (end == std::string::npos) end = text.size();
    std::vector<std::uint8_t> line;
    for (std::size_t i = pos; i < end; ++i) {
      const auto c = static_cast<std::uint8_t>(text[i]);
      if (c >= 32 && c <= 127) line.push_back(c);
    }
    if (line.empty()) {
      marker = 1;
    } else {
      out.push_back(marker);
      out.insert(out.end(), line.begin(), line.end());
      out.push_back(0);
      marker = 0;
    }
    pos = end + 1;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
  return out;
}

std::size_t used_text(const std::uint8_t* block) {
  std::size_t n = kBlock;
  while (n > 2 && block[n - 1] == 0) --n;
  return n - 2;
}

// Copies each file into DIR/floor-backup/, synced, then syncs the folder.
void back_up(const std::string& dir, const std::vector<std::string>& files) {
  const std::string folder = dir + "floor-backup/";
  if (mkdir(folder.c_str(), 0700) != 0) fail(folder.c_str());
  std::vector<std::uint8_t> chunk(64 * 1024);
  for (const std::string& from : files) {
    const int in = open_or_fail(from, O_RDONLY);
    const int out =
        open_or_fail(folder + from.substr(from.find_last_of('/') + 1), O_WRONLY | O_CREAT | O_EXCL);
    for (off_t at = 0;;) {
      const std::size_t n = read_at(in, chunk.data(), chunk.size(), at);
      if (n == 0) break;
      if (pwrite(out, chunk.data(), n, at) != static_cast<ssize_t>(n)) fail("pwrite");
      at += static_cast<off_t>(n);
    }
    if (fsync(out) != 0) fail("fsync");
    close(out);
    close(in);
  }
  const int fd = open_or_fail(folder, O_RDONLY | O_DIRECTORY);
  if (fsync(fd) != 0) fail("fsync");
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s DIR TEXT all|RIN,RIN,... [sync|prefix|once|backed-up]\n",
                 argv[0]);
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  const std::string text_path = dir + argv[2];
  const std::string which = argv[3];
  const bool prefix = argc > 4 && std::strcmp(argv[4], "prefix") == 0;
  const bool sync = prefix || (argc > 4 && std::strcmp(argv[4], "sync") == 0);
  const bool backed_up = argc > 4 && std::strcmp(argv[4], "backed-up") == 0;
  const bool once = backed_up || (argc > 4 && std::strcmp(argv[4], "once") == 0);
  bool indiv_link_unsynced = false;
  const std::string indiv_path = dir + "INDIV2.DAT";
  const std::string notes_path = dir + "NOTES2.DAT";
  const std::string repeat_path = "REPEAT.$$$";
  if (backed_up) back_up(dir, {indiv_path, notes_path});

  // The note check of a database just entered reads the whole notes file.
  {
    const int fd = open_or_fail(notes_path, O_RDONLY);
    std::vector<std::uint8_t> mib(1 << 20);
    for (off_t at = 0;; at += static_cast<off_t>(mib.size())) {
      if (read_at(fd, mib.data(), mib.size(), at) < mib.size()) break;
    }
    close(fd);
  }

  std::vector<long> rins;
  if (which != "all") {
    for (const char* p = which.c_str(); *p != '\0';) {
      char* end = nullptr;
      rins.push_back(std::strtol(p, &end, 10));
      p = *end == ',' ? end + 1 : end;
    }
  }
  const std::size_t repeat_size = rins.empty() ? 250 : 250 + 200 * 5;
  const std::vector<char> repeat_bytes(repeat_size, 'r');
  std::vector<char> repeat_back(repeat_size);

  int indiv = -1;
  int notes = -1;
  for (std::size_t k = 0;; ++k) {
    indiv = open_or_fail(indiv_path, O_RDWR);
    struct stat st {};
    if (fstat(indiv, &st) != 0) fail("fstat");
    const long count = static_cast<long>(st.st_size / kIndivRecord) - 1;
    const long rin = rins.empty() ? static_cast<long>(k) + 1 : rins[k];
    notes = open_or_fail(notes_path, O_RDWR);
    const int text = open_or_fail(text_path, O_RDONLY);

    std::uint8_t record[kIndivRecord];
    read_at(indiv, record, sizeof record, static_cast<off_t>(rin * kIndivRecord));
    std::uint8_t header[128];
    read_at(notes, header, sizeof header, 0);
    const std::uint32_t last_block = static_cast<std::uint32_t>(
        std::atol(std::string(reinterpret_cast<const char*>(header + 1), 10).c_str()));

    std::uint16_t last = 0;
    std::uint8_t block[kBlock];
    for (std::uint16_t b = u16(record + kNotesRefOffset); b != 0; b = u16(block)) {
      read_at(notes, block, kBlock, static_cast<off_t>(b * kBlock));
      last = b;
    }

    std::string text_bytes;
    char buf[65536];
    for (off_t at = 0;;) {
      const std::size_t n = read_at(text, buf, sizeof buf, at);
      if (n == 0) break;
      text_bytes.append(buf, n);
      at += static_cast<off_t>(n);
    }
    std::vector<std::uint8_t> stream = stream_of(text_bytes);
    stream.insert(stream.end(), 3, 0);

    // What the last block still takes, then new blocks from last_block + 1.
    const std::size_t room = last != 0 ? kText - std::min(kText, used_text(block)) : 0;
    const std::size_t rest = stream.size() > room ? stream.size() - room : 0;
    const std::size_t new_count = last != 0 ? (rest + kText - 1) / kText
                                            : std::max<std::size_t>(1, (rest + kText - 1) / kText);
    std::vector<std::uint8_t> fresh(new_count * kBlock, 0);
    for (std::size_t i = 0; i < new_count; ++i) {
      std::uint8_t* b = fresh.data() + i * kBlock;
      if (i + 1 < new_count) {
        const auto next = static_cast<std::uint16_t>(last_block + 2 + i);
        b[0] = static_cast<std::uint8_t>(next);
        b[1] = static_cast<std::uint8_t>(next >> 8);
      }
      const std::size_t from = room + i * kText;
      if (from < stream.size()) {
        std::memcpy(b + 2, stream.data() + from, std::min(kText, stream.size() - from));
      }
    }
    if (new_count > 0) {
      write_at(notes, fresh.data(), fresh.size(), static_cast<off_t>((last_block + 1) * kBlock));
      std::snprintf(reinterpret_cast<char*>(header + 1), 11, "%-10u",
                    static_cast<unsigned>(last_block + new_count));
      write_at(notes, header, sizeof header, 0);
    }
    if (sync && fdatasync(notes) != 0) fail("fdatasync");
    if (prefix && indiv_link_unsynced && fdatasync(indiv) != 0) fail("fdatasync");
    indiv_link_unsynced = last == 0;
    const auto first_new = static_cast<std::uint16_t>(last_block + 1);
    if (last != 0) {
      if (new_count > 0) {
        block[0] = static_cast<std::uint8_t>(first_new);
        block[1] = static_cast<std::uint8_t>(first_new >> 8);
      }
      write_at(notes, block, kBlock, static_cast<off_t>(last * kBlock));
    } else {
      record[kNotesRefOffset] = static_cast<std::uint8_t>(first_new);
      record[kNotesRefOffset + 1] = static_cast<std::uint8_t>(first_new >> 8);
      write_at(indiv, record, sizeof record, static_cast<off_t>(rin * kIndivRecord));
    }

    const bool more = rins.empty() ? rin < count : k + 1 < rins.size();
    close(text);
    if (!more) break;
    close(notes);
    close(indiv);

    const int out = open_or_fail(repeat_path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    write_at(out, repeat_bytes.data(), repeat_bytes.size(), 0);
    close(out);
    const int in = open_or_fail(repeat_path, O_RDONLY);
    read_at(in, repeat_back.data(), repeat_back.size(), 0);
    close(in);
    if (unlink(repeat_path.c_str()) != 0) fail("unlink");
  }
  if ((sync || once) && (fdatasync(notes) != 0 || fdatasync(indiv) != 0)) fail("fdatasync");
  close(notes);
  close(indiv);
  return 0;
}
