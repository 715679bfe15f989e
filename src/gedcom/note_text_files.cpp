/*
 * Joins an individual's note lines in memory and writes them through a ReplacingFile under a name
 * built from the RIN and the cleaned name parts.
 */
#include "gedcom/note_text_files.h"

#include "gedcom/replacing_file.h"

namespace quillet::gedcom {
namespace {

std::string safe_part(std::string_view text, bool capitals) {
  std::string s;
  for (const char c : text) {
    // Unsigned, or the bytes of a multibyte UTF-8 character could be negative and pass for control
    // characters below 32.
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127 || c == '/' || c == '\\') {
      s += '_';
    } else if (capitals && c >= 'a' && c <= 'z') {
      s += static_cast<char>(c - 'a' + 'A');
    } else {
      s += c;
    }
  }
  return s;
}

}  // namespace

std::string note_file_name(std::uint32_t rin, std::string_view surname, std::string_view given) {
  // The RIN comes first, so no name begins with '.'.
  return std::to_string(rin) + "-" + safe_part(surname, true) + "-" + safe_part(given, false) +
         ".txt";
}

void NoteTextFiles::take(const IndividualNotes& notes) {
  std::string text;
  for (const std::string& line : notes.lines) {
    text += line;
    text += '\n';
  }
  ReplacingFile file(fs_, folder_, note_file_name(notes.rin, notes.surname, notes.given1));
  // If this throws, the destructor of `file` removes the temporary file, an older file of the name
  // stays, and written_ does not count it.
  file.write(text);
  file.commit();
  ++written_;
}

}  // namespace quillet::gedcom
