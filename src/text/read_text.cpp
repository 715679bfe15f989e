// Recognising a text file by its kind and its first bytes, and the checks
// of its lines, as read_text.h describes.
#include "text/read_text.h"

#include <array>
#include <cerrno>
#include <memory>
#include <string_view>

#include "text/internal/document_reader.h"
#include "text/internal/read_ahead.h"
#include "text/not_text_file.h"
#include "text/text_filter.h"

namespace quillet::text {
namespace {

constexpr std::string_view kFolder = "is a folder, not a text file";

std::string_view kind_refusal(os::FileKind kind) {
  switch (kind) {
    case os::FileKind::device: return "is a device, not a text file";
    case os::FileKind::fifo: return "is a pipe (FIFO), not a text file";
    case os::FileKind::socket: return "is a socket, not a text file";
    case os::FileKind::other: break;
  }
  return "is not a regular file, not a text file";
}

struct Magic {
  std::string_view start;
  std::string_view what;
};

// The binary documents people take for text, by their first bytes.
constexpr std::array<Magic, 9> kMagic{{
    {"%PDF-", "is a PDF document, not a text file"},
    {"{\\rtf", "is an RTF document, not a text file; save it as plain text"},
    {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "is an old Word or Office document, not a text file"},
    {"\x89PNG", "is a PNG image, not a text file"},
    {"\xFF\xD8\xFF", "is a JPEG image, not a text file"},
    {"GIF8", "is a GIF image, not a text file"},
    {"\x7F"
     "ELF",
     "is a program, not a text file"},
    {"\x1F\x8B", "is a gzip archive, not a text file"},
    {"%!PS", "is a PostScript document, not a text file"},
}};

// Refuses the lines that no text holds, and a text that holds nothing.
void check_lines(const RunText& text, const std::string& path) {
  bool holds_text = false;
  for (const RunText::Line& line : text.lines) {
    if (line.too_long) throw NotTextFile(path, std::string(kLineTooLong));
    const std::optional<std::string> cleaned = clean_line(line.text);
    if (!cleaned) throw NotTextFile(path, std::string(kBinaryText));
    if (cleaned->find_first_not_of(' ') != std::string::npos) holds_text = true;
  }
  if (!holds_text) throw NotTextFile(path, "holds no text");
}

}  // namespace

RunText read_run_text(os::File& opened, TextEncoding encoding) {
  ReadAhead file(opened);
  RunText text;
  text.file_bytes = file.length();
  std::array<std::uint8_t, 16> head{};
  const std::size_t n = file.read_at(0, head);
  const std::string_view start(reinterpret_cast<const char*>(head.data()), n);
  for (const Magic& m : kMagic) {
    if (start.starts_with(m.start)) throw NotTextFile(file.path(), m.what);
  }
  if (looks_like_zip(std::span(head.data(), n))) {
    read_document(file, text);
    // The size warning is about the text, not the archive that packs it:
    // a document counts as the DOS text file of its lines would.
    text.file_bytes = 0;
    for (const RunText::Line& line : text.lines) text.file_bytes += line.text.size() + 2;
  } else {
    decode_text_file(file, encoding, text);
  }
  check_lines(text, file.path());
  return text;
}

RunText read_text_file(os::FileSystem& fs, paf::FoundNames& found, const std::string& path,
                       TextEncoding encoding) {
  std::unique_ptr<os::File> file;
  try {
    file = found.open(fs, path, os::OpenMode::read_only);
  } catch (const os::NotRegularFile& e) {
    throw NotTextFile(path, kind_refusal(e.kind()));
  } catch (const os::FileError& e) {
    if (e.code() == EISDIR) throw NotTextFile(path, kFolder);
    // What open(2) says of a socket.
    if (e.code() == ENXIO) throw NotTextFile(path, kind_refusal(os::FileKind::socket));
    throw;
  }
  RunText text = read_run_text(*file, encoding);
  file->close();
  return text;
}

}  // namespace quillet::text
