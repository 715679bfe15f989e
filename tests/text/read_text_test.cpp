// The text files people really have, each as the notes would store it or
// with the refusal that names its kind: one table, through the real file
// system. The documents are built here with minizip, small and readable.
#include "text/read_text.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <zip.h>  // minizip's writer

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/file_error.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"
#include "text/not_text_file.h"
#include "text/text_filter.h"

namespace quillet::text {
namespace {

using Lines = std::vector<std::string>;
using testing::TempDir;

// A zip archive at `path` holding `entries` (name, contents), deflated.
// An entry's contents may be given as a count of one letter, written a
// piece at a time: a zip bomb need not be held to be made.
struct Entry {
  // The entry's contents are `before`, then `repeats` bytes of `repeated`, then `after`, written
  // in that order. Its name decides what kind of archive the reader sees, so a test picks it as
  // carefully as the contents.
  std::string name;
  // The CRC handed to the encryption covers this part alone, so an entry with a password must hold
  // its contents here and leave `repeats` and `after` empty.
  std::string before;
  std::size_t repeats = 0;
  char repeated = 0;
  std::string after = {};
  // Encrypts the entry, stored rather than deflated: nothing but the
  // encryption keeps its bytes from being read as they are.
  const char* password = nullptr;
};

// A failed ASSERT returns from this function, or only from the lambda inside it, and the calling
// test runs on. The failure is still recorded, but a refusal reported after it may come from a
// half-written archive.
void write_zip(const std::string& path, const std::vector<Entry>& entries) {
  zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(z, nullptr);
  const auto write = [&](std::string_view bytes) {
    ASSERT_EQ(zipWriteInFileInZip(z, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
  };
  for (const Entry& e : entries) {
    const zip_fileinfo info{};
    // The one CRC that encryption asks for ahead: of the contents given whole.
    const auto crc = static_cast<uLong>(::crc32(0, reinterpret_cast<const Bytef*>(e.before.data()),
                                                static_cast<uInt>(e.before.size())));
    // An entry with a password gets method 0, stored. The negative window bits ask for raw deflate
    // without a zlib header, which is the form a zip archive holds. The last 0 leaves zip64 off,
    // which is enough below 4 GiB; the largest entry here is a little over 65 MiB.
    ASSERT_EQ(
        zipOpenNewFileInZip3_64(z, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                e.password != nullptr ? 0 : Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0,
                                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, e.password, crc, 0),
        ZIP_OK);
    write(e.before);
    const std::string piece(64 * 1024, e.repeated);
    // Taking the smaller of `left` and the piece brings the unsigned count to exactly 0 and cannot
    // wrap. 65 MiB go out as 1040 writes of 64 KiB; with `repeats` 0 the loop does not run and the
    // piece goes unused.
    for (std::size_t left = e.repeats; left > 0; left -= std::min(left, piece.size())) {
      write(std::string_view(piece).substr(0, std::min(left, piece.size())));
    }
    write(e.after);
    ASSERT_EQ(zipCloseFileInZip(z), ZIP_OK);
  }
  // Closing writes the central directory at the end of the file, by which a reader finds the
  // entries, so the archive is no use before this.
  ASSERT_EQ(zipClose(z, nullptr), ZIP_OK);
}

// The prefixes w and mc are declared here, so the tests can use them bare. `paragraphs` goes in
// unescaped: it must be well-formed XML unless a test wants damage.
std::string docx_body(const std::string& paragraphs) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
         "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><w:body>" +
         paragraphs + "</w:body></w:document>";
}

// As with docx_body, the text goes in unescaped and may use the prefixes declared here, office and
// text.
std::string odt_body(const std::string& paragraphs) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<office:document-content "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
         "<office:body><office:text>" +
         paragraphs + "</office:text></office:body></office:document-content>";
}

constexpr char kOdtMime[] = "application/vnd.oasis.opendocument.text";

// A relative `path` is looked up in the test's own folder, the root of the file system the test
// makes; the device case gives an absolute one instead.
struct Made {
  std::string path;
  TextEncoding encoding = TextEncoding::automatic;
};

// `make` builds the file when the case runs, in the folder it is given. An empty `refusal` means
// that the file must be read and give `stored`; otherwise `stored` is left empty and is not
// compared.
struct Case {
  const char* what;
  std::function<Made(const TempDir&)> make;
  Lines stored;              // the lines as the notes store them, when read
  std::string refusal = {};  // or what follows the name
};

// The cases share one file name, which works because each runs in a temporary folder of its own.
// The bytes come as a std::string so that they may contain NULs.
Made plain(const TempDir& dir, const std::string& bytes,
           TextEncoding encoding = TextEncoding::automatic) {
  testing::write_file(dir.file("TEXT.TXT"), bytes);
  return {"TEXT.TXT", encoding};
}

Made zipped(const TempDir& dir, const std::vector<Entry>& entries) {
  write_zip(dir.file("DOC.BIN"), entries);  // by its contents, not its name
  return {"DOC.BIN"};
}

// The UTF-16 samples are full of NUL bytes, so their length is taken from the array, less the
// terminator the compiler adds. Built from the bare pointer, the little-endian string would end
// after "J", at 3 bytes instead of 22.
std::vector<Case> cases() {
  static constexpr char kLe[] = "\xff\xfeJ\0\xfc\0r\0g\0e\0n\0\r\0\n\0\t\0x\0";
  static constexpr char kBe[] = "\xfe\xff\0J\0\xfc\0r\0g\0e\0n";
  const std::string utf16le(kLe, sizeof kLe - 1);
  const std::string utf16be(kBe, sizeof kBe - 1);
  return {
      {"tabs",
       [](auto& d) { return plain(d, "Name:\tJohn\tSMITH\r\n\t\t\r\nx"); },
       {"Name:   John    SMITH", "", "x"}},
      {"UTF-8 with a byte-order mark",
       [](auto& d) { return plain(d, "\xef\xbb\xbfH\xc3\xa9l\xc3\xa8ne"); },
       {"Helene"}},
      {"UTF-16 little-endian", [=](auto& d) { return plain(d, utf16le); }, {"Jurgen", "        x"}},
      {"UTF-16 big-endian", [=](auto& d) { return plain(d, utf16be); }, {"Jurgen"}},
      {"UTF-16 named, without a mark",
       [](auto& d) { return plain(d, std::string("Z\0o\0\xeb\0", 6), TextEncoding::utf16); },
       {"Zoe"}},
      {"Windows-1252: not UTF-8, decided for the whole file",
       [](auto& d) {
         // The first line alone would pass as UTF-8, but 0xE9 followed by "l" in the second
         // cannot, so both are read as Windows-1252. The five bytes before the "!" have no
         // character in that code page and leave nothing in the stored line.
         return plain(d, "Andr\xc3\xa9\r\nH\xe9l\xe8ne \x93x\x94 \x81\x8d\x8f\x90\x9d!");
       },
       {"AndrA", "Helene \"x\" !"}},  // the UTF-8 of the first line is read as two letters
      {"code page 437 named",
       [](auto& d) {
         // The literal is split after \x82 because a hex escape takes in every hex digit that
         // follows, and the "e" would become part of it.
         return plain(d,
                      "J\x81rgen, n\x82"
                      "e",
                      TextEncoding::cp437);
       },
       {"Jurgen, nee"}},
      {"UTF-8 named: a byte that is no UTF-8 refuses the file, naming it",
       [](auto& d) { return plain(d, "Caf\xc3\xa9 \xe9!", TextEncoding::utf8); },
       {},
       "is not UTF-8: its byte 0xE9 at offset 6 is none; name its encoding (windows-1252, cp437)"},
      {"UTF-8 named, with a mark: the offset counts the mark",
       [](auto& d) { return plain(d, "\xef\xbb\xbf\r\nab\x81", TextEncoding::utf8); },
       {},
       "is not UTF-8: its byte 0x81 at offset 7 is none; name its encoding (windows-1252, cp437)"},
      {".docx",
       [](auto& d) {
         // The w:tab inside w:pPr defines a tab stop and must add nothing, while the one in the
         // run is a real tab: "Name:" fills 5 columns, so 3 blanks follow. w:br ends a line, the
         // empty w:p gives an empty one, and deleted text and field instructions are left out. The
         // box stands in both mc:Choice and mc:Fallback but must come out once.
         return zipped(d, {{"[Content_Types].xml", "<Types/>"},
                           {"word/document.xml",
                            docx_body("<w:p><w:pPr><w:tabs><w:tab w:val=\"left\"/></w:tabs></w:pPr>"
                                      "<w:r><w:t>Name:</w:t><w:tab/><w:t xml:space=\"preserve\">"
                                      "J\xc3\xbcrgen </w:t></w:r><w:r><w:t>M&amp;M</w:t>"
                                      "<w:br/><w:t>next</w:t></w:r></w:p><w:p/>"
                                      "<w:p><w:r><w:delText>gone</w:delText>"
                                      "<w:instrText>PAGE</w:instrText><w:t>end</w:t></w:r></w:p>"
                                      "<mc:AlternateContent><mc:Choice><w:p><w:r><w:t>box</w:t>"
                                      "</w:r></w:p></mc:Choice><mc:Fallback><w:p><w:r>"
                                      "<w:t>box</w:t></w:r></w:p></mc:Fallback>"
                                      "</mc:AlternateContent>")}});
       },
       {"Name:   Jurgen M&M", "next", "", "end", "box"}},
      {".odt",
       [](auto& d) {
         // Blanks and line ends in the XML collapse, so the paragraph starts "one two". text:s
         // adds 3 blanks, and with "x" the line is 11 columns long; the tab then adds 5 to reach
         // column 16. The footnote's text is left out, and the last, empty paragraph still counts
         // as a line.
         return zipped(d,
                       {{"mimetype", kOdtMime},
                        {"content.xml",
                         odt_body("<text:h>Title</text:h><text:p>  one\n  two<text:s text:c=\"3\"/>"
                                  "x<text:tab/>y<text:line-break/>z<text:note><text:note-body>"
                                  "<text:p>footnote</text:p></text:note-body></text:note></text:p>"
                                  "<text:p/>")}});
       },
       {"Title", "one two   x     y", "z", ""}},
      {"a spreadsheet",
       [](auto& d) {
         // The contents are no workbook, so the entry's name has to be enough to tell the kind.
         return zipped(d, {{"xl/workbook.xml", "<w/>"}});
       },
       {},
       "is a spreadsheet or a presentation, not a text file"},
      {"another zip archive",
       [](auto& d) {
         // A text file inside an archive does not make the archive a text: it is refused, not
         // unpacked.
         return zipped(d, {{"a.txt", "hello"}});
       },
       {},
       "is a zip archive, not a text file"},
      {"a damaged document",
       [](auto& d) {
         // Three elements are opened and none is closed, so the XML ends too early. The entry's
         // name still marks it as a document, hence "damaged" and not "a zip archive".
         return zipped(d, {{"word/document.xml", "<w:document><w:body><w:p>"}});
       },
       {},
       "is a damaged document"},
      {"an encrypted document",
       [](auto& d) {
         // The contents are given whole in `before`, as the CRC needs. The document inside is
         // sound, so only the encryption can cause the refusal.
         return zipped(d, {{.name = "word/document.xml",
                            .before = docx_body("<w:p><w:r><w:t>secret</w:t></w:r></w:p>"),
                            .password = "pass"}});
       },
       {},
       "is a document that cannot be read (damaged or encrypted)"},
      {"a document with a type declaration",
       [](auto& d) {
         return zipped(
             d, {{"word/document.xml", "<!DOCTYPE d [<!ENTITY a \"aaaa\">]>" +
                                           docx_body("<w:p><w:r><w:t>&a;</w:t></w:r></w:p>")}});
       },
       {},
       "is a damaged document"},
      {"PDF",
       [](auto& d) { return plain(d, "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"); },
       {},
       "is a PDF document, not a text file"},
      {"RTF",
       [](auto& d) { return plain(d, "{\\rtf1\\ansi Hello}"); },
       {},
       "is an RTF document, not a text file; save it as plain text"},
      {"a binary file",
       [](auto& d) { return plain(d, std::string("ab\x01\x02\x03", 5)); },
       {},
       "is a binary file, not a text file"},
      {"empty", [](auto& d) { return plain(d, ""); }, {}, "holds no text"},
      {"zeros", [](auto& d) { return plain(d, std::string(5000, '\0')); }, {}, "holds no text"},
      {"blanks, tabs and line ends",
       [](auto& d) { return plain(d, " \t\r\n\r\n\x0c  \n"); },
       {},
       "holds no text"},
      {"a line too long to hold",
       [](auto& d) { return plain(d, std::string(40000, 'x')); },
       {},
       "holds a line longer than 32767 bytes, not text"},
      {"device", [](auto&) { return Made{"/dev/zero"}; }, {}, "is a device, not a text file"},
      {"FIFO",
       [](auto& d) {
         ::mkfifo(d.file("PIPE").c_str(), 0600);
         // Nothing opens the other end, so a reader that opened the pipe in blocking mode would
         // hang here; the kind has to be found without waiting for a writer.
         return Made{"PIPE"};
       },
       {},
       "is a pipe (FIFO), not a text file"},
      {"folder",
       [](auto& d) {
         std::filesystem::create_directory(d.file("SUB"));
         return Made{"SUB"};
       },
       {},
       "is a folder, not a text file"},
  };
}

TEST(TextSource, EachKindOfTextIsReadOrRefusedByItsKind) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    // A new folder for each case keeps the shared names TEXT.TXT and DOC.BIN from meeting.
    TempDir dir;
    const Made made = c.make(dir);
    auto fs = os::make_posix_file_system(dir.str());
    paf::FoundNames found;
    try {
      const RunText text = read_text_file(*fs, found, made.path, made.encoding);
      // Reached only when the file was read: a case that expected a refusal fails here and shows
      // the one that did not come.
      EXPECT_EQ(c.refusal, "") << "read";
      Lines stored;
      // A line that clean_line refuses becomes "?", which no case expects, so it shows up as a
      // mismatch instead of an access to an empty optional.
      for (const auto& line : text.lines) stored.push_back(clean_line(line.text).value_or("?"));
      EXPECT_EQ(stored, c.stored);
    } catch (const NotTextFile& e) {
      // Also catches a case that should have been read: its `refusal` is empty, so the comparison
      // fails and prints the reason given.
      EXPECT_EQ(e.detail(), c.refusal);
    }
  }
}

TEST(TextSource, ASocketIsRefusedByItsKind) {
  TempDir dir;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = dir.file("SOCK");
  // sun_path is a small fixed array and strcpy checks nothing. Strictly less leaves room for the
  // terminating NUL; a longer temporary path stops the test here.
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, path.c_str());
  // Binding is what creates the socket's name in the folder; it need not listen for the reader to
  // find it.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  auto fs = os::make_posix_file_system(dir.str());
  paf::FoundNames found;
  try {
    read_text_file(*fs, found, "SOCK", TextEncoding::automatic);
    ADD_FAILURE() << "read";
  } catch (const NotTextFile& e) {
    EXPECT_EQ(e.detail(), "is a socket, not a text file");
  }
  ::close(fd);
}

TEST(TextSource, KeepsTheLinesOneIndividualTakesAndNoMore) {
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 710; ++i) text += "line " + std::to_string(i) + "\r\n";
  testing::write_file(dir.file("LONG.TXT"), text);
  testing::write_file(dir.file("EXACT.TXT"), text.substr(0, text.find("line 705")));
  auto fs = os::make_posix_file_system(dir.str());
  paf::FoundNames found;
  const RunText long_text = read_text_file(*fs, found, "LONG.TXT", TextEncoding::automatic);
  EXPECT_EQ(long_text.lines.size(), 704u);
  EXPECT_EQ(long_text.lines.back().text, "line 704");
  EXPECT_TRUE(long_text.beyond_limit);
  const RunText exact = read_text_file(*fs, found, "EXACT.TXT", TextEncoding::automatic);
  EXPECT_EQ(exact.lines.size(), 704u);
  EXPECT_FALSE(exact.beyond_limit);
}

// A Word document of `count` entries: its text and pictures.
std::vector<Entry> many_entries(int count) {
  std::vector<Entry> entries = {
      {"word/document.xml", docx_body("<w:p><w:r><w:t>found</w:t></w:r></w:p>")}};
  // Starts at 1 because the document itself is the first entry, so the archive holds `count`
  // entries in all.
  for (int i = 1; i < count; ++i) entries.push_back({"word/media/" + std::to_string(i), "."});
  return entries;
}

// A document of more paragraphs than the notes take, or of as many
// entries as a document may hold, is read as any other.
TEST(TextSource, ReadsTheFirstLinesOfALongDocumentAndOneOfManyEntries) {
  TempDir dir;
  std::string paragraphs;
  for (int i = 1; i <= 710; ++i) {
    paragraphs += "<w:p><w:r><w:t>line " + std::to_string(i) + "</w:t></w:r></w:p>";
  }
  write_zip(dir.file("LONG.DOCX"), {{"word/document.xml", docx_body(paragraphs)}});
  // Exactly the most a document may hold; one more is refused in
  // RefusesWhatWouldNotFitInMemoryInsteadOfReadingIt. The two tests hold the limit from both
  // sides.
  write_zip(dir.file("MANY.DOCX"), many_entries(10000));
  auto fs = os::make_posix_file_system(dir.str());
  paf::FoundNames found;
  const RunText long_doc = read_text_file(*fs, found, "LONG.DOCX", TextEncoding::automatic);
  EXPECT_EQ(long_doc.lines.size(), 704u);
  EXPECT_EQ(long_doc.lines.back().text, "line 704");
  EXPECT_TRUE(long_doc.beyond_limit);
  const RunText many = read_text_file(*fs, found, "MANY.DOCX", TextEncoding::automatic);
  ASSERT_EQ(many.lines.size(), 1u);
  EXPECT_EQ(many.lines[0].text, "found");
}

// A read of a document that fails is the file's failure, never taken for
// a damaged document, wherever it comes: in the archive's directory, in a
// part, or in the bytes read ahead with them.
TEST(TextSource, AFailedReadOfADocumentIsTheFilesFailure) {
  TempDir dir;
  std::string paragraphs;
  // 300 paragraphs stay below the limit of 704 lines, so the line limit does not cut the text
  // short.
  for (int i = 1; i <= 300; ++i) {
    paragraphs += "<w:p><w:r><w:t>line " + std::to_string(i) + " " + std::string(500, 'w') +
                  "</w:t></w:r></w:p>";
  }
  std::vector<Entry> entries = many_entries(2000);
  entries.front() = {"word/document.xml", docx_body(paragraphs)};
  write_zip(dir.file("DOC.DOCX"), entries);
  const auto real = os::make_posix_file_system(dir.str());
  paf::FoundNames found;
  const RunText whole = read_text_file(*real, found, "DOC.DOCX", TextEncoding::automatic);
  ASSERT_EQ(whole.lines.size(), 300u);
  int failed = 0;
  // Fails the first read, then the second, and so on. The loop has no bound of its own: it ends
  // when `nth` is beyond the reads the document takes, as the fault then does not strike and the
  // text comes back whole.
  for (int nth = 1;; ++nth) {
    testing::FaultyFileSystem fs(*real);
    fs.fail(os::FileOp::read, nth);
    try {
      const RunText read = read_text_file(fs, found, "DOC.DOCX", TextEncoding::automatic);
      // Text may come back only if the fault is still waiting. If it has struck, a failed read was
      // swallowed, and the ASSERT ends the test and with it the loop.
      ASSERT_TRUE(fs.failure_pending()) << "read " << nth << " failed unseen";
      EXPECT_EQ(read.lines.size(), whole.lines.size());
      break;
    } catch (const NotTextFile& e) {
      ADD_FAILURE() << "read " << nth << " failed, and the document was called " << e.detail();
    } catch (const os::FileError& e) {
      EXPECT_EQ(e.op(), os::FileOp::read) << nth;
      ++failed;
    }
  }
  // Guards the loop itself: at least four reads must have failed in turn, or the archive was read
  // in too few steps to test the different places.
  EXPECT_GT(failed, 3);
}

TEST(TextSource, RefusesWhatWouldNotFitInMemoryInsteadOfReadingIt) {
  TempDir dir;
  // 3 MiB in 100 lines: more than the first 704 lines may hold.
  std::string big;
  // Each line is 30000 bytes, below the 32767 a line may have, so the refusal must come from the
  // total: 35 lines make 1050000 bytes, past the 1048576 of 1 MiB.
  for (int i = 0; i < 100; ++i) big += std::string(30000, 'x') + "\n";
  testing::write_file(dir.file("BIG.TXT"), big);
  // A zip bomb: 65 MiB of one letter, packed to a few hundred KiB.
  const std::string doc = docx_body("<w:p><w:r><w:t>|</w:t></w:r></w:p>");
  // The bar only marks where the long run goes. Cutting at `bar` and `bar + 1` leaves it out, and
  // it occurs nowhere else in the document.
  const std::size_t bar = doc.find('|');
  write_zip(dir.file("BOMB.DOCX"), {{"word/document.xml", doc.substr(0, bar), 65 * 1024 * 1024, 'x',
                                     doc.substr(bar + 1)}});
  // A tag of 3 MiB: its text is short, but the parser would have to hold it.
  const std::size_t p = doc.find("<w:p>") + 4;
  // `p` is the position of the ">" of the first <w:p>, so the 3 MiB become the value of an
  // attribute inside that tag. They stay far below the 64 MiB limit on unpacked text and can only
  // meet the one on the parser's memory.
  write_zip(dir.file("TAG.DOCX"), {{"word/document.xml", doc.substr(0, p) + " w:x=\"",
                                    3 * 1024 * 1024, 'x', "\"" + doc.substr(p)}});
  // The same bomb behind 710 paragraphs: more lines than the notes take
  // come first, and the rest is still too large.
  std::string paragraphs;
  for (int i = 1; i <= 710; ++i) paragraphs += "<w:p><w:r><w:t>l</w:t></w:r></w:p>";
  const std::size_t first = doc.find("<w:p>");
  write_zip(
      dir.file("LATE.DOCX"),
      {{"word/document.xml", doc.substr(0, first) + paragraphs + doc.substr(first, bar - first),
        65 * 1024 * 1024, 'x', doc.substr(bar + 1)}});
  // More entries than any document holds, each looked up again and again
  // by a reader that walks the archive's directory for every name.
  write_zip(dir.file("MANY.DOCX"), many_entries(10001));
  auto fs = os::make_posix_file_system(dir.str());
  paf::FoundNames found;
  const std::pair<const char*, const char*> cases[] = {
      {"BIG.TXT", "is too large: its first 704 lines hold more than 1 MiB of text"},
      {"BOMB.DOCX", "is too large: its text unpacks to over 64 MiB"},
      {"LATE.DOCX", "is too large: its text unpacks to over 64 MiB"},
      {"TAG.DOCX", "is too large: its XML needs more than 2 MiB to read"},
      {"MANY.DOCX", "is a zip archive of 10001 entries, more than the 10000 a document may hold"},
  };
  for (const auto& [name, why] : cases) {
    try {
      // The result is dropped because the call has to throw; coming back at all is the failure
      // reported next.
      read_text_file(*fs, found, name, TextEncoding::automatic);
      ADD_FAILURE() << name << " read";
    } catch (const NotTextFile& e) {
      EXPECT_EQ(e.detail(), why) << name;
    }
  }
}

}  // namespace
}  // namespace quillet::text
