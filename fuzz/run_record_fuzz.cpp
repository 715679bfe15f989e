// Fuzzes the reader of a run's record, which a damaged disk or anyone who
// could write the record's folder may have left as any bytes. A record
// that reads formats to bytes that read back as the same record, and each
// of its texts read from the file as a text file is its lines; one refused
// as damaged (parts numbered otherwise than they stand) is refused read
// from a file too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "backup/record/run_record.h"
#include "backup/record/run_record_reader.h"
#include "fuzz_check.h"
#include "os/memory_file.h"

namespace {

using quillet::fuzz::check;
namespace backup = quillet::backup;

std::string formatted(const backup::RunRecord& r) {
  std::string text = backup::format_start(r.start);
  for (const backup::RecordedGroup& g : r.groups) text += backup::format_group(g);
  if (r.end == backup::RunEnd::open) return text;
  const auto groups = static_cast<std::uint32_t>(r.groups.size());
  return text + (r.numbered ? backup::format_end(r.end, r.stopped_at, groups)
                            : backup::format_end(r.end, r.stopped_at));
}

std::string dos_text(const std::vector<std::string>& lines, bool past_limit) {
  std::string s;
  for (const std::string& line : lines) s += line + "\r\n";
  return past_limit ? s + ".\r\n" : s;
}

std::string read_whole(backup::RecordedTextBytes& text) {
  std::string s;
  std::vector<std::uint8_t> piece(777);
  for (std::size_t n; (n = text.read_at(s.size(), piece)) > 0;) {
    s.append(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::optional<backup::RunRecord> r;
  try {
    r = backup::parse_run_record(text);
  } catch (const backup::DamagedRunRecord&) {
    // Refused whole, read from a file as well.
    quillet::os::MemoryFile file(std::vector<std::uint8_t>(data, data + size));
    bool refused = false;
    try {
      backup::read_run_outline(file);
    } catch (const backup::DamagedRunRecord&) {
      refused = true;
    }
    check(refused, "a record refused as damaged is read from its file");
    return 0;
  }
  if (!r) return 0;
  const std::string again = formatted(*r);
  const std::optional<backup::RunRecord> back = backup::parse_run_record(again);
  check(back && back->start == r->start && back->groups == r->groups && back->end == r->end &&
            back->stopped_at == r->stopped_at && back->numbered == r->numbered &&
            back->whole_bytes == again.size(),
        "a record read does not format to itself");

  quillet::os::MemoryFile file(std::vector<std::uint8_t>(data, data + size));
  const std::optional<backup::RunOutline> o = backup::read_run_outline(file);
  check(o && o->whole_bytes == r->whole_bytes, "the outline is not the record's");
  for (std::size_t t = 0; t < o->text_at.size(); ++t) {
    const bool own = r->start.own_texts();
    const std::vector<std::string>& lines = own ? r->start.texts[t].lines : r->start.lines;
    const bool past_limit = own ? r->start.texts[t].past_limit : r->start.past_limit;
    backup::RecordedTextBytes bytes(file, o->text_at[t]);
    const std::string want = dos_text(lines, past_limit);
    check(bytes.length() == want.size() && read_whole(bytes) == want,
          "a text read as a file is not its lines");
  }
  return 0;
}
