// Reads the paragraphs of a word processor's document as lines: a Word
// document (.docx) or an OpenDocument text (.odt), recognised by what the
// zip archive holds, not by the file's name. Each paragraph gives a line
// (a table cell's paragraphs too), a tab stays a tab and a line break
// ends a line; deleted revisions, field codes, comments and notes give
// nothing. An OpenDocument paragraph's runs of white space count as one
// blank, as its readers show them.
//
// The archive is read through minizip and the XML through expat, a chunk
// at a time: nothing is held whole, a document type declaration (where
// entity bombs live) is refused, no more than kMaxDocumentXmlBytes are
// decompressed, so a zip bomb is refused rather than unpacked (also when
// its first lines fill the notes' limit: the rest is measured, not
// parsed), an archive of more entries than any document holds is refused
// after one read of its directory's end (kMostZipEntries), and the
// parser holds no more than kMaxXmlParserBytes, so a tag or a comment
// of many megabytes is refused rather than held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "os/file_system.h"
#include "text/run_text.h"

namespace quillet::text {

inline constexpr std::uint64_t kMaxDocumentXmlBytes = 64 * 1024 * 1024;
inline constexpr std::size_t kMaxXmlParserBytes = 2 * 1024 * 1024;

// True when the file starts as a zip archive does.
bool looks_like_zip(std::span<const std::uint8_t> head);

// Reads the document in the zip archive `file` into the lines of `out`.
// Throws NotTextFile for an archive that is no such document (naming what
// it is), one that cannot be read, or one too large, and os::FileError
// when a read fails.
void read_document(os::File& file, RunText& out);

}  // namespace quillet::text
