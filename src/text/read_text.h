// The text file of a run, opened, recognised and read once: what every
// front-end hands the note engine, and what the location screen and
// `quillet add` check before anything is asked.
//
// Only a regular file is read. It is opened without waiting (a FIFO
// without a writer cannot hold the program up) and looked at before any
// read; a device, a FIFO, a folder or a socket is refused by its kind. A
// Word or OpenDocument document gives its paragraphs (document_reader.h);
// a PDF, an RTF document, an image or another binary file is refused by
// its kind; anything else is plain text in the encoding that
// text_decoder.h chooses. A text that holds nothing but blanks and empty
// lines once cleaned, a line too long to hold and a control code that no
// text holds are refused as well, so nothing is written for them.
#pragma once

#include <string>

#include "os/file_system.h"
#include "paf/found_names.h"
#include "text/run_text.h"
#include "text/text_decoder.h"

namespace quillet::text {

// Reads the open file `file`. Throws NotTextFile, whose detail follows
// the file's name ("is a PDF document, not a text file"), or
// os::FileError when a read fails.
RunText read_run_text(os::File& file, TextEncoding encoding);

// Opens the file named by the DOS-style `path` (found without regard to
// case, through `found`), reads it and closes it. Throws as read_run_text,
// NotTextFile for a folder or a socket, and os::FileError when it cannot
// be found or opened.
RunText read_text_file(os::FileSystem& fs, paf::FoundNames& found, const std::string& path,
                       TextEncoding encoding);

}  // namespace quillet::text
