// The document reader described in document_reader.h: the archive through
// a libzip source that reads the file interface, the XML part through a
// SAX push parser whose callbacks feed the line collector.
#include "import/document_reader.h"

#include <libxml/parser.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/utf8.h"
#include "import/line_collector.h"
#include "import/not_text_file.h"

namespace quillet::import {
namespace {

// Turns a Word or OpenDocument text file into the lines of a RunText, or throws NotTextFile with
// the reason. read_document opens the archive, picks the format by entry name or mimetype, and
// parse_entry unpacks the one XML part chunk by chunk into the parser. A single Parse object
// carries the state from callback to callback. Exceptions must not pass through the C libraries,
// so a failed read waits in ZipInput::failure and a failed callback in Parse::failure until the
// library has returned. A failed read takes precedence over a refusal, which may only be its
// consequence.
constexpr std::size_t kChunkBytes = 64 * 1024;
// Elements are recognised by namespace URI and local name, so the prefix a document binds to the
// namespace does not matter.
constexpr std::string_view kWordMain =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kCompatibility =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr std::string_view kOdfText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kOdfOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kOdfDrawing = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
constexpr std::string_view kOdtMime = "application/vnd.oasis.opendocument.text";

// ---- The archive, read through the file interface ----

struct ZipInput {
  ZipInput(paf::File& f, std::uint64_t n) : file(f), length(n) {}
  paf::File& file;
  std::uint64_t length = 0;
  std::uint64_t pos = 0;
  zip_error_t error{};
  std::exception_ptr failure;  // a failed read, rethrown once libzip returns
};

// libzip calls this for each operation on the source. A result of -1 means failure, and libzip
// then fetches the details from in.error through ZIP_SOURCE_ERROR.
zip_int64_t zip_input(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto& in = *static_cast<ZipInput*>(user);
  switch (cmd) {
    case ZIP_SOURCE_OPEN: in.pos = 0; return 0;
    case ZIP_SOURCE_READ: {
      // The inner min keeps the unsigned subtraction from wrapping when pos lies beyond the end.
      // With length 100, pos 90 and len 64 this gives 10; with pos 120 it gives 0, which libzip
      // takes as end of file.
      const std::uint64_t n = std::min<std::uint64_t>(len, in.length - std::min(in.pos, in.length));
      try {
        const std::size_t got =
            in.file.read_at(in.pos, std::span(static_cast<std::uint8_t*>(data), n));
        in.pos += got;
        return static_cast<zip_int64_t>(got);
      } catch (...) {
        // libzip only learns that a read failed; the exception kept here preserves the actual
        // cause for read_document.
        in.failure = std::current_exception();
        zip_error_set(&in.error, ZIP_ER_READ, EIO);
        return -1;
      }
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = in.length;
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&in.error, data, len);
    // Nothing to free: the ZipInput is a local of read_document, not owned by the source.
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t at =
          zip_source_seek_compute_offset(in.pos, in.length, data, len, &in.error);
      if (at < 0) return -1;
      in.pos = static_cast<std::uint64_t>(at);
      return 0;
    }
    case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(in.pos);
    case ZIP_SOURCE_SUPPORTS:
      // Seek and tell are offered because a zip archive is read from the directory at its end. No
      // write command is listed, so the source is read-only. The -1 ends the argument list.
      return zip_source_make_command_bitmap(
          ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
          ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    default: zip_error_set(&in.error, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

// Discarding closes the archive without trying to write anything back.
struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct EntryCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using Archive = std::unique_ptr<zip_t, ZipCloser>;
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

// ---- The XML part ----

enum class Format { docx, odt };

struct Parse {
  Parse(Format f, LineCollector& l) : format(f), lines(l) {}
  Format format;
  LineCollector& lines;
  // Counts every element opened while skipping, not just the one that began it, so that on_end
  // finds the matching end by counting alone: a note holding a paragraph goes 1, 2, 1, 0.
  int skipped = 0;       // depth inside an element whose content gives nothing
  int runs = 0;          // depth inside runs (w:r) of a Word document
  bool in_text = false;  // inside w:t, or inside an OpenDocument paragraph
  int paragraphs = 0;
  bool last_blank = true;  // OpenDocument: white space seen last
  bool damaged = false;
  std::exception_ptr failure;
};

bool is(const xmlChar* s, std::string_view want) {
  return s != nullptr && std::string_view(reinterpret_cast<const char*>(s)) == want;
}

// The attribute `name` of a start tag, or nothing.
std::string attribute(int count, const xmlChar** attrs, std::string_view name) {
  // libxml2 passes five pointers per attribute, and the value is not zero-terminated: its end is
  // the fifth pointer. The namespace is not compared, only the local name.
  for (int i = 0; i < count; ++i) {
    const xmlChar** a = attrs + 5 * i;  // localname, prefix, URI, value, end
    if (is(a[0], name))
      return {reinterpret_cast<const char*>(a[3]), static_cast<std::size_t>(a[4] - a[3])};
  }
  return {};
}

// True for the elements whose content is not the document's text as read.
bool skips(const Parse& p, const xmlChar* name, const xmlChar* uri) {
  // Fallback repeats the content of the Choice beside it for older readers; reading both would
  // give the text twice.
  if (p.format == Format::docx) return is(uri, kCompatibility) && is(name, "Fallback");
  // Notes would otherwise land in the middle of the sentence that refers to them, and
  // tracked-changes holds deleted text.
  if (is(uri, kOdfText)) return is(name, "note") || is(name, "tracked-changes");
  if (is(uri, kOdfOffice)) return is(name, "annotation");
  return is(uri, kOdfDrawing) && is(name, "frame");
}

// Tabs count only inside a run, because paragraph properties use an element of the same name to
// define tab stops. A break of any kind, page breaks included, ends the line.
void start_docx(Parse& p, const xmlChar* name) {
  if (is(name, "p")) {
    p.paragraphs += 1;
  } else if (is(name, "r")) {
    p.runs += 1;
  } else if (is(name, "t")) {
    p.in_text = true;
  } else if (p.runs > 0 && is(name, "tab")) {
    p.lines.put(U'\t');
  } else if (p.runs > 0 && (is(name, "br") || is(name, "cr"))) {
    p.lines.end_line();
  } else if (p.runs > 0 && is(name, "noBreakHyphen")) {
    p.lines.put(U'-');
  }
}

void start_odt(Parse& p, const xmlChar* name, int attr_count, const xmlChar** attrs) {
  if (is(name, "p") || is(name, "h")) {
    p.paragraphs += 1;
    p.in_text = true;
    // Starting as if a blank had just been seen makes put_text drop white space at the start of
    // the paragraph.
    p.last_blank = true;
  } else if (p.in_text && is(name, "tab")) {
    p.lines.put(U'\t');
    p.last_blank = false;
  } else if (p.in_text && is(name, "line-break")) {
    p.lines.end_line();
    p.last_blank = true;
  } else if (p.in_text && is(name, "s")) {
    const std::string c = attribute(attr_count, attrs, "c");
    // The element stands for c blanks, one when the attribute is absent. The clamp keeps a
    // negative or enormous count within 0 to kMaxLineBytes, and the loop also stops once the
    // collector is done.
    long n = c.empty() ? 1 : std::strtol(c.c_str(), nullptr, 10);
    n = std::clamp<long>(n, 0, static_cast<long>(kMaxLineBytes));
    for (long i = 0; i < n && !p.lines.done(); ++i) p.lines.put(U' ');
  }
}

// Runs `f` inside a callback: an exception must not cross libxml2's C
// frames, so it is kept and the parser stopped.
template <typename F>
void guarded(void* ctx, F f) {
  auto& p = *static_cast<Parse*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
  if (p.failure || p.damaged) return;
  try {
    f(p);
  } catch (...) {
    p.failure = std::current_exception();
  }
  // Stopping makes xmlParseChunk return an error code even when the collector simply has enough;
  // parse_entry sorts the cases out.
  if (p.failure || p.lines.done()) xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

void on_start(void* ctx, const xmlChar* name, const xmlChar*, const xmlChar* uri, int,
              const xmlChar**, int attr_count, int, const xmlChar** attrs) {
  guarded(ctx, [&](Parse& p) {
    if (p.skipped > 0 || skips(p, name, uri)) {
      p.skipped += 1;
      return;
    }
    if (p.format == Format::docx && is(uri, kWordMain)) start_docx(p, name);
    if (p.format == Format::odt && is(uri, kOdfText)) start_odt(p, name, attr_count, attrs);
  });
}

void on_end(void* ctx, const xmlChar* name, const xmlChar*, const xmlChar* uri) {
  guarded(ctx, [&](Parse& p) {
    if (p.skipped > 0) {
      p.skipped -= 1;
      return;
    }
    const bool word = p.format == Format::docx && is(uri, kWordMain);
    const bool odf = p.format == Format::odt && is(uri, kOdfText);
    if ((word && is(name, "p")) || (odf && (is(name, "p") || is(name, "h")))) {
      p.paragraphs -= 1;
      p.lines.end_line();
      // Closing an inner paragraph leaves text collection on while an outer one is still open.
      if (odf) p.in_text = p.paragraphs > 0;
    } else if (word && is(name, "r")) {
      p.runs -= 1;
    } else if (word && is(name, "t")) {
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
    const console::Utf8Char c =
        byte < 0x80 ? console::Utf8Char{byte, 1} : console::decode_utf8(text.substr(i));
    // A byte that does not decode becomes U+FFFD and is stepped over singly, so the loop always
    // advances and picks up again at the next valid character.
    i += c.length == 0 ? 1 : c.length;
    const char32_t cp = c.length == 0 ? U'\uFFFD' : c.cp;
    if (p.format == Format::docx) {
      p.lines.put(cp);
      continue;
    }
    const bool blank = cp == U' ' || cp == U'\t' || cp == U'\n' || cp == U'\r';
    // last_blank lives in Parse because the parser may deliver one stretch of text in several
    // calls: "a " followed by " b" still gives "a b".
    if (blank && p.last_blank) continue;
    p.last_blank = blank;
    p.lines.put(blank ? U' ' : cp);
  }
}

void on_characters(void* ctx, const xmlChar* ch, int len) {
  guarded(ctx, [&](Parse& p) {
    // This also drops the white space that merely indents the XML between elements.
    if (p.skipped > 0 || !p.in_text) return;
    put_text(p, std::string_view(reinterpret_cast<const char*>(ch), static_cast<std::size_t>(len)));
  });
}

// A document type declaration has no place in these documents: it is
// where entity bombs live, so the document is refused.
void on_doctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* c = static_cast<xmlParserCtxtPtr>(ctx);
  static_cast<Parse*>(c->_private)->damaged = true;
  xmlStopParser(c);
}

void quiet(void*, xmlErrorPtr) {}

[[noreturn]] void refuse(paf::File& file, std::string_view what) {
  throw NotTextFile(file.path(), what);
}

void parse_entry(paf::File& file, zip_t* zip, std::string_view name, Format format,
                 state::RunText& out) {
  Entry entry(zip_fopen(zip, std::string(name).c_str(), 0));
  if (!entry) refuse(file, "is a document that cannot be read (damaged or encrypted)");

  xmlSAXHandler sax{};
  // Without this mark libxml2 ignores the namespace-aware callbacks and serror. Callbacks left
  // null do nothing, so no document tree is built.
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = on_start;
  sax.endElementNs = on_end;
  sax.characters = on_characters;
  sax.internalSubset = on_doctype;
  sax.serror = quiet;
  LineCollector lines(out, file.path());
  Parse p(format, lines);
  // With no user data given, libxml2 passes the parser context itself to the callbacks, which is
  // why they reach the Parse through _private.
  std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(
      xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr), xmlFreeParserCtxt);
  if (!ctxt) throw std::bad_alloc();
  ctxt->_private = &p;
  xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);

  std::vector<char> chunk(kChunkBytes);
  std::uint64_t total = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(entry.get(), chunk.data(), chunk.size());
    if (n < 0) refuse(file, "is a document that cannot be read (damaged or encrypted)");
    total += static_cast<std::uint64_t>(n);
    // Counts unpacked bytes as they arrive rather than relying on a size stated in the archive,
    // and refuses before the excess chunk is parsed.
    if (total > kMaxDocumentXmlBytes) refuse(file, "is too large: its text unpacks to over 64 MiB");
    // The empty read at the end is passed on as the terminating chunk, which lets the parser
    // report a document that breaks off early.
    const int rc = xmlParseChunk(ctxt.get(), chunk.data(), static_cast<int>(n), n == 0);
    // The order of these tests matters: a kept exception and a full collector both stop the parser
    // and so also set rc. Testing rc first would report either as a damaged document.
    if (p.failure) std::rethrow_exception(p.failure);
    if (lines.done()) return;
    if (rc != 0 || p.damaged) refuse(file, "is a damaged document");
    if (n == 0) return;
  }
}

bool has(zip_t* zip, const char* name) { return zip_name_locate(zip, name, 0) >= 0; }

// The mimetype entry of an OpenDocument file, or empty.
std::string mimetype(zip_t* zip) {
  Entry entry(zip_fopen(zip, "mimetype", 0));
  if (!entry) return {};
  std::array<char, 80> buf{};
  // The text type is 39 characters long, so 80 bytes hold it with room to spare. A failed read
  // gives an empty string here, and read_document notices the failure later.
  const zip_int64_t n = zip_fread(entry.get(), buf.data(), buf.size());
  return n <= 0 ? std::string() : std::string(buf.data(), static_cast<std::size_t>(n));
}

}  // namespace

// Accepts the signature of a first entry, or that of the end record, with which an empty archive
// begins. Fewer than four bytes are no match.
bool looks_like_zip(std::span<const std::uint8_t> head) {
  return head.size() >= 4 && head[0] == 'P' && head[1] == 'K' &&
         ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6));
}

void read_document(paf::File& file, state::RunText& out) {
  xmlInitParser();
  // Declared before the archive so that it is destroyed after it: closing the archive still calls
  // zip_input with this object.
  ZipInput in(file, file.length());
  zip_error_init(&in.error);
  zip_source_t* src = zip_source_function_create(zip_input, &in, nullptr);
  if (src == nullptr) throw std::bad_alloc();
  zip_error_t error;
  zip_error_init(&error);
  Archive zip(zip_open_from_source(src, ZIP_RDONLY, &error));
  zip_error_fini(&error);
  if (in.failure) {
    // An opened archive owns the source; when opening fails, it still belongs to the caller and
    // must be freed here.
    if (!zip) zip_source_free(src);
    std::rethrow_exception(in.failure);
  }
  if (!zip) {
    zip_source_free(src);
    refuse(file, "is a damaged zip archive, not a text file");
  }
  // Earlier failures leave the caller's previous lines untouched.
  out.lines.clear();
  out.beyond_limit = false;
  try {
    const std::string mime = mimetype(zip.get());
    if (has(zip.get(), "word/document.xml")) {
      parse_entry(file, zip.get(), "word/document.xml", Format::docx, out);
    } else if (mime == kOdtMime) {
      parse_entry(file, zip.get(), "content.xml", Format::odt, out);
    } else if (mime.starts_with("application/vnd.oasis.opendocument.")) {
      // Reached by the other types of the family, text templates included: "text-template" fails
      // the exact comparison above but has the prefix.
      refuse(file, "is an OpenDocument file but no text document");
    } else if (has(zip.get(), "xl/workbook.xml") || has(zip.get(), "ppt/presentation.xml")) {
      refuse(file, "is a spreadsheet or a presentation, not a text file");
    } else {
      refuse(file, "is a zip archive, not a text file");
    }
  } catch (...) {
    // A failed read usually surfaces as a refusal for damage; the kept exception replaces it with
    // the real cause.
    if (in.failure) std::rethrow_exception(in.failure);
    throw;
  }
  // Needed even without an exception, since mimetype can swallow a failed read and a Word document
  // may then still parse to its end.
  if (in.failure) std::rethrow_exception(in.failure);
}

}  // namespace quillet::import
