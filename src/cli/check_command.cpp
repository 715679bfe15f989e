// `quillet check DIR`: the sizes of INDIV2.DAT and NOTES2.DAT, then the
// survey of the database's notes (the one the program takes before it
// writes), printed one line per finding with the RIN and block concerned,
// then a summary. Reads only: both files are opened read-only, nothing is
// locked or repaired.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "backup/backup_folders.h"
#include "backup/record/run_record_file.h"
#include "backup/record/run_record_reader.h"
#include "backup/undo.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/internal/database_files.h"
#include "cli/internal/display_text.h"
#include "cli/internal/json_lines.h"
#include "os/file_error.h"
#include "paf/data_files.h"
#include "paf/individual_file.h"
#include "paf/notes_file.h"
#include "paf/notes_survey.h"
#include "paf/record_file.h"
#include "unicode/printable.h"

namespace quillet::cli {
namespace {

constexpr std::string_view kWord = "check";

// Words one chain finding for the report. `other_rin` is read only for a shared block; a fault
// outside the four cases would leave just the RIN heading.
std::string finding_text(const paf::ChainFinding& f) {
  std::string rin = "RIN " + std::to_string(f.rin) + ": ";
  const std::string block = "block " + std::to_string(f.block);
  switch (f.fault) {
    case paf::ChainFault::pointer_past_end:
      return rin + "the notes pointer leads to " + block + ", past the end of NOTES2.DAT";
    case paf::ChainFault::link_past_end:
      return rin + "the chain links to " + block + ", past the end of NOTES2.DAT";
    case paf::ChainFault::loop: return rin + "the chain loops back to " + block;
    case paf::ChainFault::shared:
      return rin + block + " is in the chain of RIN " + std::to_string(f.other_rin) + " too";
  }
  return rin;
}

paf::RecordFile open_read_only(os::FileSystem& fs, const std::string& path, std::size_t size) {
  return paf::RecordFile(paf::open_found(fs, path, os::OpenMode::read_only), size);
}

std::string bytes_text(std::uint64_t n) {
  return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// "INDIV2.DAT: 1000 bytes, not a whole number of 92-byte records (10
// records and 80 bytes over)", or nothing when the length is whole.
std::optional<std::string> partial_record(std::string_view name, std::uint64_t length,
                                          std::size_t size) {
  // A length of 0 counts as whole, so an empty file gives nothing here; size_findings tells of an
  // empty INDIV2.DAT by its own test.
  if (length % size == 0) return std::nullopt;
  const std::uint64_t whole = length / size;
  return std::string(name) + ": " + bytes_text(length) + ", not a whole number of " +
         std::to_string(size) + "-byte records (" + std::to_string(whole) +
         (whole == 1 ? " record and " : " records and ") + bytes_text(length % size) + " over)";
}

// The findings of the two files' lengths, before their contents are read.
std::vector<std::string> size_findings(std::uint64_t indiv, std::uint64_t notes) {
  std::vector<std::string> found;
  const std::size_t indiv_size = paf::IndividualRecord::kSize;
  // Tested before the partial record, so that a file of a few bytes gets this one line and not
  // also one about 0 records and some bytes over.
  if (indiv < indiv_size) {
    found.push_back("INDIV2.DAT: " + bytes_text(indiv) + ", shorter than its header record (" +
                    std::to_string(indiv_size) + " bytes): the database holds no individuals");
  } else if (const auto partial = partial_record("INDIV2.DAT", indiv, indiv_size)) {
    found.push_back(*partial);
  }
  // The 1 added is for the header record, which takes up a record but is no individual. The
  // division drops a partial record at the end, and past this test the count is at least 2, so the
  // subtraction below cannot wrap.
  if (indiv / indiv_size > std::uint64_t{kMostIndividuals} + 1) {
    found.push_back("INDIV2.DAT: " + bytes_text(indiv) + ", " +
                    std::to_string(indiv / indiv_size - 1) + " individuals, more than the " +
                    std::to_string(kMostIndividuals) + " RINs can number");
  }
  // Not exclusive with the test further down: a file shorter than a single note record gets both
  // lines, and so counts as two problems.
  if (const auto partial = partial_record("NOTES2.DAT", notes, paf::kNoteRecordSize)) {
    found.push_back(*partial);
  }
  // An empty NOTES2.DAT is a database without notes; anything between
  // that and the header's block is cut short.
  const std::uint64_t block = 2 * paf::kNoteRecordSize;
  // A block is two note records, so a file of exactly one record passes the whole-number test
  // above and is caught only here.
  if (notes > 0 && notes < block) {
    found.push_back("NOTES2.DAT: " + bytes_text(notes) + ", shorter than its first block (" +
                    std::to_string(block) + " bytes), which holds the header");
  }
  return found;
}

bool is_blank(std::uint8_t c) { return c == ' ' || c == 0; }

// A count as read, fraction and all: "12", "2.5".
std::string number_text(double n) {
  std::ostringstream text;
  text.precision(12);  // a header field holds 10 characters
  text << n;
  return text.str();
}

// The individual count of INDIV2.DAT's header (characters 2 to 11) against
// the `individuals` its length holds: the lookup by RIN takes RINs up to
// the count, so a count that is no whole number in written form (blanks,
// digits, blanks), or another number than the file holds, is a finding.
std::optional<std::string> count_finding(std::span<const std::uint8_t> header,
                                         std::uint32_t individuals) {
  const std::span<const std::uint8_t> field = header.subspan(1, 10);
  std::size_t i = 0;
  while (i < field.size() && is_blank(field[i])) ++i;
  const std::size_t digits = i;
  while (i < field.size() && field[i] >= '0' && field[i] <= '9') ++i;
  const bool some_digits = i > digits;
  while (i < field.size() && is_blank(field[i])) ++i;
  const double count = paf::parse_individual_count(header);
  const std::string as_read = std::to_string(static_cast<std::uint64_t>(std::max(0.0, count)));
  if (!some_digits || i != field.size()) {
    std::string text(field.begin(), field.end());
    while (!text.empty() && is_blank(static_cast<std::uint8_t>(text.back()))) text.pop_back();
    while (!text.empty() && is_blank(static_cast<std::uint8_t>(text.front()))) text.erase(0, 1);
    return "INDIV2.DAT: the header's individual count \"" + unicode::printable(text) +
           "\" is not a whole number (the lookup by RIN reads it as " + number_text(count) + ")";
  }
  if (count == individuals) return std::nullopt;
  return "INDIV2.DAT: the header's individual count is " + as_read + ", but the file holds " +
         std::to_string(individuals) + " individual records (the lookup by RIN takes RINs up to " +
         as_read + ")";
}

// A NOTES2.DAT longer than block numbers reach, with how far it goes past
// them and past the block of the header's last_block; nothing when it is
// not. No run writes to such a file.
std::optional<std::string> reach_finding(const paf::NotesSurvey& s) {
  if (s.notes_length <= paf::kNotesReach) return std::nullopt;
  std::string text = "NOTES2.DAT: " + bytes_text(s.notes_length) + ", more than the " +
                     std::to_string(paf::kNotesReach) + " that block numbers can reach; " +
                     std::to_string(s.notes_length - paf::kNotesReach) + " lie past block 65535";
  if (s.header_whole && s.last_block >= 0 && s.last_block <= 65535) {
    const auto last = static_cast<std::uint64_t>(s.last_block);
    text += " and " + std::to_string(s.notes_length - (last + 1) * paf::kNoteBlockSize) +
            " past block " + std::to_string(last) + ", the header's last_block";
  }
  return text;
}

// Adds to `found` the findings of the individual count and of
// NOTES2.DAT's reach, from the open INDIV2.DAT and the survey taken of it.
void add_count_and_reach(paf::IndividualFile& indiv, const paf::NotesSurvey& s,
                         std::vector<std::string>& found) {
  if (indiv.records.length() >= paf::IndividualRecord::kSize) {
    if (auto count = count_finding(paf::read_individual_at(indiv, 1).record.bytes, s.individuals)) {
      found.push_back(std::move(*count));
    }
  }
  if (auto reach = reach_finding(s)) found.push_back(std::move(*reach));
}

// What check prints: its lines as text, or with --json each as an object
// of its kind ("problem", "notice", "summary").
struct CheckOutput {
  CommandIo& io;
  bool json = false;
  std::uint64_t problems = 0;

  void problem(const std::string& line) {
    ++problems;
    if (json) {
      print_json_line(io.out, {{"kind", "problem"}, {"text", line}});
    } else {
      io.out << line << '\n';
    }
  }
  void notice(const std::string& what, std::uint64_t count, const std::string& line) {
    if (json) {
      print_json_line(io.out,
                      {{"kind", "notice"}, {"what", what}, {"count", count}, {"text", line}});
    } else {
      io.out << line << '\n';
    }
  }
  // The summary line; without a survey, only the count of problems.
  int summary(const paf::NotesSurvey* s, std::uint32_t free_blocks) {
    const std::string count =
        std::to_string(problems) + (problems == 1 ? " problem" : " problems") + " found.";
    if (json) {
      nlohmann::json j = {{"kind", "summary"}, {"problems", problems}, {"sound", problems == 0}};
      if (s) {
        j["individuals"] = s->individuals;
        j["with_notes"] = s->with_notes;
        j["blocks_in_use"] = s->blocks_in_use;
        j["free_blocks"] = free_blocks;
      }
      print_json_line(io.out, j);
    } else {
      if (s) {
        io.out << "Individuals: " << s->individuals << "; with notes: " << s->with_notes
               << "; blocks in use: " << s->blocks_in_use << "; free blocks: " << free_blocks
               << '\n';
      }
      io.out << (problems == 0 && s ? std::string("The database is sound.") : count) << '\n';
    }
    return problems == 0 && s ? kExitSound : kExitProblems;
  }
};

// The database's latest run as its record tells it: whether it was cut
// short, and what says that its record is damaged (parts of it lost), a
// problem since resume will not go on from it. A record that cannot be
// trusted is told by the write refusal.
struct LatestRun {
  bool cut_short = false;
  std::string damaged;
};
LatestRun latest_run(CommandIo& io, const std::string& dir) {
  try {
    return {backup::cut_short(backup::latest_run_record(io.fs, database_paths(dir).data_dir)), {}};
  } catch (const backup::DamagedRunRecord& e) {
    return {false, e.message() + "; quillet resume will not go on from it"};
  } catch (const backup::UntrustedBackups&) {
    return {};
  } catch (const os::FileError&) {
    return {};
  }
}

}  // namespace

int check_command(const CommandLine& given, CommandIo& io) {
  // Its one operand, as the command table lets it through.
  const std::string& dir = given.operands.front();
  paf::NotesSurvey s;
  std::vector<std::string> sizes;  // and what the header and the reach of the files show
  bool surveyed = false;
  try {
    const std::optional<DatabasePaths> paths =
        find_database(io, kWord, dir, {paf::kIndivFileName, paf::kNotesFileName});
    if (!paths) return kExitFailed;
    paf::IndividualFile indiv{open_read_only(io.fs, paths->indiv, paf::IndividualRecord::kSize)};
    paf::NotesFile notes{open_read_only(io.fs, paths->notes, paf::kNoteRecordSize)};
    const std::uint64_t indiv_length = indiv.records.length();
    sizes = size_findings(indiv_length, notes.records.length());
    // More individuals than RINs can number are not surveyed: what could be
    // found in them has no bound.
    if (indiv_length / paf::IndividualRecord::kSize <= std::uint64_t{kMostIndividuals} + 1) {
      s = paf::survey_notes(indiv, notes);
      surveyed = true;
      add_count_and_reach(indiv, s, sizes);
    }
    indiv.records.close();
    notes.records.close();
  } catch (const os::FileError& e) {
    complain(io, kWord, failure_text(e));
    return kExitFailed;
  }

  CheckOutput out{io, given.has("--json")};
  auto problem = [&](const std::string& line) { out.problem(line); };
  for (const std::string& line : sizes) problem(line);
  if (!surveyed) return out.summary(nullptr, 0);
  const auto last_block =
      static_cast<std::uint32_t>(std::min(std::max(0.0, s.last_block), 65535.0));
  switch (s.database_fault()) {
    case paf::DatabaseFault::header_not_whole:
      problem("NOTES2.DAT: the header's last_block is not a whole number");
      break;
    case paf::DatabaseFault::empty_with_pointers:
      problem("NOTES2.DAT: the file holds no header, but " + std::to_string(s.with_notes) +
              " individuals have notes pointers");
      break;
    case paf::DatabaseFault::no_individuals:
    case paf::DatabaseFault::too_many_individuals:
    case paf::DatabaseFault::notes_too_long: break;  // told above
    case paf::DatabaseFault::header_understates:
      problem("NOTES2.DAT: blocks up to " + std::to_string(s.highest_named) +
              " are in use but the header's last_block says " + std::to_string(last_block));
      for (std::uint32_t b = last_block + 1; b < s.owner.size(); ++b) {
        if (s.owner[b] != 0) {
          problem("RIN " + std::to_string(s.owner[b]) + ": block " + std::to_string(b) +
                  " lies above the header's last_block " + std::to_string(last_block));
        }
      }
      break;
    case paf::DatabaseFault::none: break;
  }
  for (const paf::ChainFinding& f : s.findings) problem(finding_text(f));
  try {
    const std::string blocked =
        backup::write_refusal(io.fs, database_paths(dir).data_dir, unicode::shell_path(dir));
    if (!blocked.empty()) problem(blocked);
  } catch (const backup::UntrustedBackups& e) {
    problem(e.message());
  }

  const LatestRun latest = latest_run(io, dir);
  if (!latest.damaged.empty()) problem(latest.damaged);
  const bool cut_short = latest.cut_short;
  if (s.stray_records > 0) {
    out.notice("stray_records", s.stray_records,
               "Stray bytes behind the end marker in " + std::to_string(s.stray_records) +
                   " records (the note file check clears them before a run; no error)");
  }
  if (s.blocks_unreached > 0) {
    out.notice("blocks_unreached", s.blocks_unreached,
               std::to_string(s.blocks_unreached) + " blocks reserved but reached by no chain (" +
                   (cut_short ? "the run cut short left them"
                              : "an interrupted run, or an undo of a run's lines, leaves such") +
                   "; no error)");
  }
  if (cut_short) {
    const std::string shell_dir = unicode::shell_path(dir);
    out.notice("cut_short", 1,
               "The latest run on " + shell_dir + " was cut short: quillet resume " + shell_dir +
                   " finishes it, or quillet undo " + shell_dir + " takes it back (no error)");
  }
  const std::uint32_t free_blocks = s.header_whole ? 65535 - last_block : 0;
  return out.summary(&s, free_blocks);
}

}  // namespace quillet::cli
