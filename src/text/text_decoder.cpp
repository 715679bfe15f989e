// The choice of encoding and the iconv conversion described in
// text_decoder.h. Everything is converted to UTF-32LE a chunk at a time
// and handed to the line collector one character at a time.
#include "text/text_decoder.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/not_text_file.h"

namespace quillet::text {
namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

// An encoding as iconv names it, where the text starts (after a byte-order
// mark) and the size of its code unit, which is what an invalid sequence
// skips.
struct Source {
  const char* iconv_name;
  std::uint64_t start = 0;
  std::size_t unit = 1;
  // Bytes below 0x80 are the characters of those codes, one a byte, as in
  // ASCII: such a run needs no converter.
  bool ascii_bytes = false;
};

class Converter {
 public:
  explicit Converter(const char* from) : cd_(::iconv_open("UTF-32LE", from)) {
    // (iconv_t)-1 is how iconv_open says it failed.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw os::FileError(os::FileOp::convert, from, errno, "no converter for the encoding");
    }
  }
  ~Converter() { ::iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

void emit(const char* utf32, std::size_t bytes, LineCollector& lines) {
  for (std::size_t i = 0; i + 4 <= bytes && !lines.done(); i += 4) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(utf32 + i);
    lines.put(
        static_cast<char32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24)));
  }
}

// Converts the file from `src.start` until the lines want no more or the
// file ends. With `strict`, stops at the first sequence the encoding does
// not allow and returns its offset in the file; otherwise such a sequence
// is dropped, a code unit at a time.
std::optional<std::uint64_t> convert(os::File& file, const Source& src, LineCollector& lines,
                                     bool strict) {
  // Opened at the first chunk that needs it: most texts are ASCII, and a
  // map's thousand texts would open a thousand converters.
  std::unique_ptr<Converter> cd;
  // Chunks no larger than the file needs: a map's texts are mostly short,
  // and each is decoded on its own.
  const std::uint64_t length = file.length();
  const std::size_t chunk =
      length == 0 ? kChunkBytes
                  : static_cast<std::size_t>(std::min<std::uint64_t>(length + 1, kChunkBytes));
  std::vector<char> in(chunk + 16);
  std::vector<char> out(4 * in.size());
  std::size_t held = 0;  // bytes of `in` not yet converted
  std::uint64_t offset = src.start;
  bool eof = false;
  while (!eof && !lines.done()) {
    if (offset - src.start >= kMaxTextFileBytes) {
      throw NotTextFile(file.path(), "is too large: more than 16 MiB before its 705th line");
    }
    const std::size_t n =
        file.read_at(offset, std::span(reinterpret_cast<std::uint8_t*>(in.data() + held), chunk));
    offset += n;
    held += n;
    eof = n < chunk;
    char* ip = in.data();
    std::size_t left = held;
    if (src.ascii_bytes && !cd &&
        std::all_of(ip, ip + left, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      lines.put_ascii(std::string_view(ip, left));
      held = 0;
      continue;
    }
    if (!cd) cd = std::make_unique<Converter>(src.iconv_name);
    while (left > 0 && !lines.done()) {
      char* op = out.data();
      std::size_t room = out.size();
      const std::size_t rc = ::iconv(cd->get(), &ip, &left, &op, &room);
      emit(out.data(), static_cast<std::size_t>(op - out.data()), lines);
      if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
      if (errno == EILSEQ || (errno == EINVAL && eof)) {
        // An incomplete sequence at the file's end is dropped as well.
        if (strict) return offset - left;
        const std::size_t skip = std::min(left, src.unit);
        ip += skip;
        left -= skip;
        ::iconv(cd->get(), nullptr, nullptr, nullptr, nullptr);
        continue;
      }
      break;  // EINVAL: the sequence goes on in the next chunk
    }
    std::memmove(in.data(), ip, left);
    held = left;
  }
  return std::nullopt;
}

NotTextFile not_utf8(os::File& file, std::uint64_t at) {
  std::array<std::uint8_t, 1> byte{};
  file.read_at(at, byte);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex = "0x";
  hex += kHex[byte[0] >> 4];
  hex += kHex[byte[0] & 15];
  return NotTextFile(file.path(), "is not UTF-8: its byte " + hex + " at offset " +
                                      std::to_string(at) +
                                      " is none; name its encoding (windows-1252, cp437)");
}

bool starts_with(const std::array<std::uint8_t, 3>& head, std::size_t n,
                 std::initializer_list<std::uint8_t> mark) {
  return n >= mark.size() && std::equal(mark.begin(), mark.end(), head.begin());
}

}  // namespace

std::optional<TextEncoding> parse_text_encoding(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "utf-8" || lower == "utf8") return TextEncoding::utf8;
  if (lower == "utf-16" || lower == "utf16") return TextEncoding::utf16;
  // Latin-1 files are read as Windows-1252, its superset in all but the
  // C1 controls, which no text file holds.
  if (lower == "windows-1252" || lower == "windows1252" || lower == "cp1252" || lower == "latin1" ||
      lower == "latin-1" || lower == "iso-8859-1" || lower == "iso8859-1") {
    return TextEncoding::windows1252;
  }
  if (lower == "cp437" || lower == "ibm437") return TextEncoding::cp437;
  return std::nullopt;
}

std::string_view text_encoding_name(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::automatic: break;
    case TextEncoding::utf8: return "utf-8";
    case TextEncoding::utf16: return "utf-16";
    case TextEncoding::windows1252: return "windows-1252";
    case TextEncoding::cp437: return "cp437";
  }
  return {};
}

void decode_text_file(os::File& file, TextEncoding encoding, RunText& out) {
  std::array<std::uint8_t, 3> head{};
  const std::size_t n = file.read_at(0, head);
  const bool utf8_mark = starts_with(head, n, {0xEF, 0xBB, 0xBF});
  const bool le_mark = starts_with(head, n, {0xFF, 0xFE});
  const bool be_mark = starts_with(head, n, {0xFE, 0xFF});
  const Source utf16 =
      be_mark ? Source{"UTF-16BE", 2, 2} : Source{"UTF-16LE", le_mark ? 2u : 0u, 2};
  const Source utf8{"UTF-8", utf8_mark ? 3u : 0u, 1, true};
  const Source windows1252{"WINDOWS-1252", 0, 1, true};

  auto run = [&](const Source& src, bool strict) {
    out.lines.clear();
    out.beyond_limit = false;
    LineCollector lines(out, file.path());
    return convert(file, src, lines, strict);
  };
  switch (encoding) {
    case TextEncoding::utf8:
      // Named by the user: a byte that is no UTF-8 says the name is wrong,
      // and guessing on would drop letters without a word.
      if (const auto bad = run(utf8, true)) throw not_utf8(file, *bad);
      return;
    case TextEncoding::utf16: run(utf16, false); return;
    case TextEncoding::windows1252: run(windows1252, false); return;
    case TextEncoding::cp437: run(Source{"IBM437", 0, 1}, false); return;
    case TextEncoding::automatic: break;
  }
  if (utf8_mark) {
    run(utf8, false);
  } else if (le_mark || be_mark) {
    run(utf16, false);
  } else if (run(utf8, true)) {
    run(windows1252, false);
  }
}

}  // namespace quillet::text
