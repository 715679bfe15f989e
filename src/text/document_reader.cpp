// The document reader described in document_reader.h: the archive through
// ZipArchive, its XML part through expat, a chunk at a time, whose
// callbacks feed the line collector.
#include "text/internal/document_reader.h"

#include <expat.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "text/internal/zip_archive.h"
#include "text/line_collector.h"
#include "text/not_text_file.h"
#include "unicode/utf8.h"

namespace quillet::text {
namespace {

constexpr std::string_view kWordMain =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kCompatibility =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr std::string_view kOdfText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kOdfOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kOdfDrawing = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
constexpr std::string_view kOdtMime = "application/vnd.oasis.opendocument.text";

// ---- What the XML parser may hold ----

// expat's memory, counted against kMaxXmlParserBytes: a tag, a comment or
// a nesting that would need more is refused instead of held. The memory
// functions take no context, so the count under way is the thread's.
struct XmlBudget {
  std::size_t used = 0;
  bool exceeded = false;
};
thread_local XmlBudget* t_budget = nullptr;

// Each block starts with its size, so that a free gives it back, and
// counts with that header and the C library's own: a deep nesting is many
// small blocks.
constexpr std::size_t kHeader = alignof(std::max_align_t);
constexpr std::size_t kBlockCost = kHeader + 2 * sizeof(std::size_t);

void* budget_realloc(void* ptr, std::size_t size) {
  std::byte* block = ptr == nullptr ? nullptr : static_cast<std::byte*>(ptr) - kHeader;
  std::size_t old = 0;
  if (block != nullptr) std::memcpy(&old, block, sizeof old);
  const std::size_t cost = size + kBlockCost;
  if (size > kMaxXmlParserBytes || t_budget->used - old + cost > kMaxXmlParserBytes) {
    t_budget->exceeded = true;
    return nullptr;
  }
  auto* grown = static_cast<std::byte*>(std::realloc(block, size + kHeader));
  if (grown == nullptr) return nullptr;
  t_budget->used = t_budget->used - old + cost;
  std::memcpy(grown, &cost, sizeof cost);
  return grown + kHeader;
}

void* budget_malloc(std::size_t size) { return budget_realloc(nullptr, size); }

void budget_free(void* ptr) {
  if (ptr == nullptr) return;
  std::byte* block = static_cast<std::byte*>(ptr) - kHeader;
  std::size_t cost = 0;
  std::memcpy(&cost, block, sizeof cost);
  t_budget->used -= cost;
  std::free(block);
}

constexpr XML_Memory_Handling_Suite kBudgetMemory{budget_malloc, budget_realloc, budget_free};

// ---- The XML part ----

enum class Format { docx, odt };

struct Parse {
  Parse(Format f, LineCollector& l) : format(f), lines(l) {}
  Format format;
  LineCollector& lines;
  XML_Parser parser = nullptr;
  int skipped = 0;       // depth inside an element whose content gives nothing
  int runs = 0;          // depth inside runs (w:r) of a Word document
  bool in_text = false;  // inside w:t, or inside an OpenDocument paragraph
  int paragraphs = 0;
  bool last_blank = true;  // OpenDocument: white space seen last
  bool damaged = false;
  std::exception_ptr failure;
};

// expat names an element or an attribute of a namespace as its URI, this
// separator, and its local name.
constexpr XML_Char kSeparator = ' ';

struct Name {
  std::string_view uri;
  std::string_view local;
};

Name split(const XML_Char* name) {
  const std::string_view s(name);
  const std::size_t at = s.rfind(kSeparator);
  if (at == std::string_view::npos) return {{}, s};
  return {s.substr(0, at), s.substr(at + 1)};
}

// The attribute of local name `local`, or nothing.
std::string_view attribute(const XML_Char** attrs, std::string_view local) {
  for (; attrs[0] != nullptr; attrs += 2) {
    if (split(attrs[0]).local == local) return attrs[1];
  }
  return {};
}

// True for the elements whose content is not the document's text as read.
bool skips(const Parse& p, Name n) {
  if (p.format == Format::docx) return n.uri == kCompatibility && n.local == "Fallback";
  if (n.uri == kOdfText) return n.local == "note" || n.local == "tracked-changes";
  if (n.uri == kOdfOffice) return n.local == "annotation";
  return n.uri == kOdfDrawing && n.local == "frame";
}

void start_docx(Parse& p, std::string_view name) {
  if (name == "p") {
    p.paragraphs += 1;
  } else if (name == "r") {
    p.runs += 1;
  } else if (name == "t") {
    p.in_text = true;
  } else if (p.runs > 0 && name == "tab") {
    p.lines.put(U'\t');
  } else if (p.runs > 0 && (name == "br" || name == "cr")) {
    p.lines.end_line();
  } else if (p.runs > 0 && name == "noBreakHyphen") {
    p.lines.put(U'-');
  }
}

void start_odt(Parse& p, std::string_view name, const XML_Char** attrs) {
  if (name == "p" || name == "h") {
    p.paragraphs += 1;
    p.in_text = true;
    p.last_blank = true;
  } else if (p.in_text && name == "tab") {
    p.lines.put(U'\t');
    p.last_blank = false;
  } else if (p.in_text && name == "line-break") {
    p.lines.end_line();
    p.last_blank = true;
  } else if (p.in_text && name == "s") {
    const std::string c(attribute(attrs, "c"));
    long n = c.empty() ? 1 : std::strtol(c.c_str(), nullptr, 10);
    n = std::clamp<long>(n, 0, static_cast<long>(kMaxLineBytes));
    for (long i = 0; i < n && !p.lines.done(); ++i) p.lines.put(U' ');
  }
}

// Runs `f` inside a callback: an exception must not cross expat's C
// frames, so it is kept and the parser stopped.
template <typename F>
void guarded(void* user, F f) {
  auto& p = *static_cast<Parse*>(user);
  if (p.failure || p.damaged) return;
  try {
    f(p);
  } catch (...) {
    p.failure = std::current_exception();
  }
  if (p.failure || p.lines.done()) XML_StopParser(p.parser, XML_FALSE);
}

void XMLCALL on_start(void* user, const XML_Char* element, const XML_Char** attrs) {
  guarded(user, [&](Parse& p) {
    const Name n = split(element);
    if (p.skipped > 0 || skips(p, n)) {
      p.skipped += 1;
      return;
    }
    if (p.format == Format::docx && n.uri == kWordMain) start_docx(p, n.local);
    if (p.format == Format::odt && n.uri == kOdfText) start_odt(p, n.local, attrs);
  });
}

void XMLCALL on_end(void* user, const XML_Char* element) {
  guarded(user, [&](Parse& p) {
    if (p.skipped > 0) {
      p.skipped -= 1;
      return;
    }
    const Name n = split(element);
    const bool word = p.format == Format::docx && n.uri == kWordMain;
    const bool odf = p.format == Format::odt && n.uri == kOdfText;
    if ((word && n.local == "p") || (odf && (n.local == "p" || n.local == "h"))) {
      p.paragraphs -= 1;
      p.lines.end_line();
      if (odf) p.in_text = p.paragraphs > 0;
    } else if (word && n.local == "r") {
      p.runs -= 1;
    } else if (word && n.local == "t") {
      p.in_text = false;
    }
  });
}

// The characters of the text: a Word document's as they are, an
// OpenDocument paragraph's with each run of white space one blank and
// none at its start.
void put_text(Parse& p, std::string_view text) {
  for (std::size_t i = 0; i < text.size() && !p.lines.done();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const unicode::Utf8Char c =
        byte < 0x80 ? unicode::Utf8Char{byte, 1} : unicode::decode_utf8(text.substr(i));
    i += c.length == 0 ? 1 : c.length;
    const char32_t cp = c.length == 0 ? U'\uFFFD' : c.cp;
    if (p.format == Format::docx) {
      p.lines.put(cp);
      continue;
    }
    const bool blank = cp == U' ' || cp == U'\t' || cp == U'\n' || cp == U'\r';
    if (blank && p.last_blank) continue;
    p.last_blank = blank;
    p.lines.put(blank ? U' ' : cp);
  }
}

void XMLCALL on_characters(void* user, const XML_Char* s, int len) {
  guarded(user, [&](Parse& p) {
    if (p.skipped > 0 || !p.in_text) return;
    put_text(p, std::string_view(s, static_cast<std::size_t>(len)));
  });
}

// A document type declaration has no place in these documents: it is
// where entity bombs live, so the document is refused.
void XMLCALL on_doctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  auto& p = *static_cast<Parse*>(user);
  p.damaged = true;
  XML_StopParser(p.parser, XML_FALSE);
}

[[noreturn]] void refuse(os::File& file, std::string_view what) {
  throw NotTextFile(file.path(), what);
}

struct ParserFree {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

void parse_entry(os::File& file, ZipArchive& zip, std::string_view name, Format format,
                 RunText& out) {
  XmlBudget budget;
  t_budget = &budget;
  struct Unset {
    ~Unset() { t_budget = nullptr; }
  } unset;
  LineCollector lines(out, file.path());
  Parse p(format, lines);
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(
      XML_ParserCreate_MM(nullptr, &kBudgetMemory, &kSeparator));
  if (!parser) throw std::bad_alloc();
  p.parser = parser.get();
  XML_SetUserData(p.parser, &p);
  XML_SetElementHandler(p.parser, on_start, on_end);
  XML_SetCharacterDataHandler(p.parser, on_characters);
  XML_SetStartDoctypeDeclHandler(p.parser, on_doctype);

  std::uint64_t total = 0;
  zip.read(name, [&](std::string_view chunk) {
    total += chunk.size();
    if (total > kMaxDocumentXmlBytes) refuse(file, "is too large: its text unpacks to over 64 MiB");
    // Once the lines are all taken the rest is only measured (and its CRC
    // checked at its end): a document over the limit is refused whatever
    // lines it gives first.
    if (lines.done()) return !chunk.empty();
    const XML_Status rc = XML_Parse(p.parser, chunk.data(), static_cast<int>(chunk.size()),
                                    chunk.empty() ? XML_TRUE : XML_FALSE);
    if (p.failure) std::rethrow_exception(p.failure);
    if (lines.done()) return !chunk.empty();
    if (budget.exceeded) refuse(file, "is too large: its XML needs more than 2 MiB to read");
    if (rc != XML_STATUS_OK || p.damaged) refuse(file, "is a damaged document");
    return !chunk.empty();
  });
}

}  // namespace

bool looks_like_zip(std::span<const std::uint8_t> head) {
  return head.size() >= 4 && head[0] == 'P' && head[1] == 'K' &&
         ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6));
}

void read_document(os::File& file, RunText& out) {
  ZipArchive zip(file);
  out.lines.clear();
  out.beyond_limit = false;
  const std::string mime = zip.head("mimetype", 80);
  if (zip.has("word/document.xml")) {
    parse_entry(file, zip, "word/document.xml", Format::docx, out);
  } else if (mime == kOdtMime) {
    parse_entry(file, zip, "content.xml", Format::odt, out);
  } else if (mime.starts_with("application/vnd.oasis.opendocument.")) {
    refuse(file, "is an OpenDocument file but no text document");
  } else if (zip.has("xl/workbook.xml") || zip.has("ppt/presentation.xml")) {
    refuse(file, "is a spreadsheet or a presentation, not a text file");
  } else {
    refuse(file, "is a zip archive, not a text file");
  }
}

}  // namespace quillet::text
