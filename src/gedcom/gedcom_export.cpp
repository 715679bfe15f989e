#include "gedcom/gedcom_export.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <span>
#include <utility>

#include "console/cp437.h"
#include "gedcom/gedcom_lines.h"
#include "gedcom/internal/gedcom_date.h"
#include "gedcom/internal/notes_as_read.h"
#include "paf/name_text.h"
#include "paf/note_text.h"

namespace quillet::gedcom {
namespace {

// Bytes kept before they are handed to the output.
constexpr std::size_t kFlushAt = 256 * 1024;

// The marriage entries references can reach: a reference is 2 bytes.
constexpr std::uint32_t kMostMarriages = 65535;

// Whether every byte is printable ASCII (32 to 126), the same in code
// page 437 and UTF-8. Eight bytes at a time, as this test reads every
// byte of every note: a byte below 32 borrows into its top bit when 32 is
// taken from it, one above 126 has its top bit set or gets it when 1 is
// added.
bool printable_ascii(std::string_view s) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kTops = 0x8080808080808080;
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, s.data() + i, 8);
    if ((((w - kOnes * 32) & ~w) | (w + kOnes) | w) & kTops) return false;
  }
  for (; i < s.size(); ++i) {
    if (s[i] < 32 || s[i] > 126) return false;
  }
  return true;
}

// UTF-8 for code page 437 bytes; printable ASCII, nearly all of any
// note, is the same in both.
std::string utf8_of(std::string&& cp437) {
  return printable_ascii(cp437) ? std::move(cp437) : console::cp437_to_utf8(cp437);
}

std::string rin_text(std::uint32_t rin) { return "RIN " + std::to_string(rin) + ": "; }

struct Marriage {
  std::uint16_t husband = 0;  // 0: none, or one left out
  std::uint16_t wife = 0;
};

// (key, value) pairs sorted by key, walked in key order by a cursor.
using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// What the walks of the chains fill in: the survey's facts of the files,
// read here when no survey was taken before.
paf::NotesSurvey facts_of(ExportDatabase& db) {
  if (db.survey == nullptr) return paf::survey_files(db.indiv, db.notes);
  paf::NotesSurvey facts;
  facts.notes_length = db.survey->notes_length;
  facts.individuals = db.survey->individuals;
  return facts;
}

class Exporter {
 public:
  Exporter(ExportDatabase& db, Output& out, NotesReceiver* receiver)
      : db_(db),
        out_(out),
        receiver_(receiver),
        facts_(facts_of(db)),
        notes_(db.notes, facts_, db.survey) {}

  ExportReport run(const ExportHeader& header) {
    write_header(header);
    read_marriages();
    for (std::uint32_t rin = 1; rin <= db_.individuals; ++rin) {
      write_individual(rin);
      if (gave_up_) {
        report_.needs_survey = true;
        return std::move(report_);
      }
      if (text_.size() >= kFlushAt) flush();
    }
    write_families();
    text_ += "0 TRLR\n";
    flush();
    report_.database_fault =
        db_.survey != nullptr ? db_.survey->database_fault() : facts_.database_fault();
    return std::move(report_);
  }

 private:
  void flush() {
    out_.write(text_);
    text_.clear();
  }

  void leave_out(std::string text) { report_.left_out.push_back(std::move(text)); }

  // "BEFORE" N "AFTER", the commonest line of all.
  void append_numbered(std::string_view before, std::uint32_t n, std::string_view after) {
    text_ += before;
    append_number(text_, n);
    text_ += after;
  }

  void write_header(const ExportHeader& header) {
    text_ += "0 HEAD\n1 SOUR QUILLET\n";
    append_value(text_, 2, "VERS", header.version);
    text_ += "2 NAME quillet\n";
    append_value(text_, 1, "DATE", header.date);
    text_ +=
        "1 SUBM @U1@\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n"
        "0 @U1@ SUBM\n1 NAME Unknown\n";
  }

  // MARR2.DAT's entries, read once in order; a partner who is not in the
  // database is left out of the family.
  void read_marriages() {
    if (db_.marriages == nullptr) return;
    const std::uint64_t records = db_.marriages->records.length() / paf::MarriageRecord::kSize;
    const auto count = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(records == 0 ? 0 : records - 1, kMostMarriages));
    marriages_.assign(count + 1, Marriage{});
    for (std::uint32_t m = 1; m <= count; ++m) {
      const auto read = paf::read_marriage(*db_.marriages, static_cast<std::uint16_t>(m));
      if (!read) break;
      marriages_[m] = {partner(m, read->husband_rin(), "husband"),
                       partner(m, read->wife_rin(), "wife")};
      if (marriages_[m].husband != 0) spouses_.emplace_back(marriages_[m].husband, m);
      if (marriages_[m].wife != 0 && marriages_[m].wife != marriages_[m].husband) {
        spouses_.emplace_back(marriages_[m].wife, m);
      }
    }
    std::sort(spouses_.begin(), spouses_.end());
  }

  std::uint16_t partner(std::uint32_t m, std::uint16_t rin, std::string_view role) {
    if (rin <= db_.individuals) return rin;
    leave_out("marriage " + std::to_string(m) + ": its " + std::string(role) + ", RIN " +
              std::to_string(rin) + ", is not in the database; left out of the family");
    return 0;
  }

  // A marriage entry that a reference may name: one MARR2.DAT holds.
  bool marriage_known(std::uint16_t m) const { return m != 0 && m < marriages_.size(); }

  // The name entry's word in UTF-8; "" for none, and one past the end of
  // NAME2.DAT is left out and said.
  // Names are shared by many individuals, so the words last read are kept,
  // in a table of a fixed size whatever NAME2.DAT holds.
  const std::string& name_word(std::uint32_t rin, std::uint16_t entry, std::string_view part) {
    static const std::string kNone;
    if (entry == 0) return kNone;
    KnownName& known = known_names_[entry % known_names_.size()];
    if (known.entry == entry) return known.word;
    const paf::RecordRead<paf::NameRecord> read = paf::read_name(db_.names, entry);
    if (read.past_end) {
      leave_out(rin_text(rin) + "the " + std::string(part) + "'s name entry " +
                std::to_string(entry) + " lies past the end of NAME2.DAT; left out");
      return kNone;
    }
    known.entry = entry;
    known.word = utf8_of(paf::trim_name(read.record.name_text()));
    return known.word;
  }

  void write_date(std::uint32_t rin, std::string_view tag, std::string_view what,
                  const paf::PackedDate& date) {
    const GedcomDate d = gedcom_date(date);
    if (!d.left_out.empty()) leave_out(rin_text(rin) + std::string(what) + ": " + d.left_out);
    if (d.text.empty()) return;
    text_ += "1 ";
    text_ += tag;
    text_ += '\n';
    append_value(text_, 2, "DATE", d.text);
  }

  void write_name(const IndividualNotes& who) {
    std::string& name = name_;
    name = who.given1;
    if (!who.given2.empty()) {
      if (!name.empty()) name += ' ';
      name += who.given2;
    }
    if (name.empty() && who.surname.empty()) return;
    if (!who.surname.empty()) {
      name += name.empty() ? "/" : " /";
      name += who.surname;
      name += '/';
    }
    append_value(text_, 1, "NAME", name);
  }

  void write_families_of(std::uint32_t rin, const paf::IndividualRecord& person) {
    const std::uint16_t own = person.own_marriage_ref();
    bool own_found = own == 0;
    while (spouse_at_ < spouses_.size() && spouses_[spouse_at_].first < rin) ++spouse_at_;
    for (; spouse_at_ < spouses_.size() && spouses_[spouse_at_].first == rin; ++spouse_at_) {
      const std::uint32_t m = spouses_[spouse_at_].second;
      append_numbered("1 FAMS @F", m, "@\n");
      own_found = own_found || m == own;
    }
    if (!own_found) {
      leave_out(
          rin_text(rin) + "its own marriage " + std::to_string(own) +
          (marriage_known(own) ? " does not name it as husband or wife" : " is not in MARR2.DAT") +
          "; left out");
    }
    const std::uint16_t parents = person.parents_marriage_ref();
    if (parents == 0) return;
    if (!marriage_known(parents)) {
      leave_out(rin_text(rin) + "its parents' marriage " + std::to_string(parents) +
                " is not in MARR2.DAT; left out");
      return;
    }
    append_numbered("1 FAMC @F", parents, "@\n");
    children_.emplace_back(parents, rin);
  }

  // The notes as lines in UTF-8; none when there are none or they are
  // left out. A line of printable ASCII is a view of the stream as read,
  // any other one of its UTF-8 in converted_; the buffers are kept from
  // one individual to the next, so that a line costs no allocation.
  std::span<const std::string_view> notes_of(std::uint32_t rin, std::uint16_t first) {
    switch (notes_.read(rin, first, stream_)) {
      case NotesAsRead::Notes::none: return {};
      case NotesAsRead::Notes::too_late: gave_up_ = true; return {};
      case NotesAsRead::Notes::left_out:
        leave_out(rin_text(rin) +
                  "the notes are damaged and were left out (quillet check lists "
                  "the damage; quillet notes shows what can be read)");
        return {};
      case NotesAsRead::Notes::read: break;
    }
    paf::stream_line_views(stream_, views_);
    std::size_t converted = 0;
    for (std::string_view& line : views_) {
      if (printable_ascii(line)) continue;
      if (converted == converted_.size()) converted_.emplace_back();
      converted_[converted] = console::cp437_to_utf8(line);
      line = converted_[converted++];
    }
    return views_;
  }

  void write_individual(std::uint32_t rin) {
    const paf::IndividualRecord person = paf::read_individual(db_.indiv, rin).record;
    IndividualNotes& who = who_;
    who.rin = rin;
    who.surname = name_word(rin, person.surname_ref(), "surname");
    who.given1 = name_word(rin, person.given1_ref(), "first given name");
    who.given2 = name_word(rin, person.given2_ref(), "second given name");
    append_numbered("0 @I", rin, "@ INDI\n");
    write_name(who);
    if (person.sex() == 'M' || person.sex() == 'F') {
      text_ += "1 SEX ";
      text_ += static_cast<char>(person.sex());
      text_ += '\n';
    }
    write_date(rin, "BIRT", "the birth date", person.birth_date());
    write_date(rin, "CHR", "the christening date", person.christening_date());
    write_families_of(rin, person);
    if (const std::span<const std::string_view> lines = notes_of(rin, person.notes_ref());
        !lines.empty()) {
      // One search of the whole stream for an '@', not one of each line:
      // code page 437 holds no other byte that becomes one.
      const bool at_sign = std::memchr(stream_.data(), '@', stream_.size()) != nullptr;
      append_note(text_, 1, lines, at_sign ? AtSigns::may_hold : AtSigns::none);
      ++report_.with_notes;
      if (receiver_ != nullptr) {
        who.lines.assign(lines.begin(), lines.end());
        receiver_->take(who);
      }
    }
    append_numbered("1 RIN ", rin, "\n");
    ++report_.individuals;
  }

  void write_families() {
    std::sort(children_.begin(), children_.end());
    std::size_t child = 0;
    for (std::uint32_t m = 1; m < marriages_.size(); ++m) {
      const Marriage& f = marriages_[m];
      const bool has_children = child < children_.size() && children_[child].first == m;
      if (f.husband == 0 && f.wife == 0 && !has_children) continue;
      append_numbered("0 @F", m, "@ FAM\n");
      if (f.husband != 0) append_numbered("1 HUSB @I", f.husband, "@\n");
      if (f.wife != 0) append_numbered("1 WIFE @I", f.wife, "@\n");
      for (; child < children_.size() && children_[child].first == m; ++child) {
        append_numbered("1 CHIL @I", children_[child].second, "@\n");
      }
      ++report_.families;
      if (text_.size() >= kFlushAt) flush();
    }
  }

  ExportDatabase& db_;
  Output& out_;
  NotesReceiver* receiver_;
  paf::NotesSurvey facts_;
  NotesAsRead notes_;
  bool gave_up_ = false;  // a chain shares a block with notes written already
  ExportReport report_;
  std::string text_;
  struct KnownName {
    std::uint16_t entry = 0;  // 0: none yet
    std::string word;
  };
  std::array<KnownName, 4096> known_names_{};
  // Kept from one individual to the next, for their room.
  IndividualNotes who_;
  std::string name_;
  std::vector<std::uint8_t> stream_;
  std::vector<std::string_view> views_;  // this individual's notes
  // Those of its lines that are not plain ASCII; a deque, as growing it
  // moves none of the strings that views_ may see.
  std::deque<std::string> converted_;
  std::vector<Marriage> marriages_;  // [entry]; entry 0 holds none
  Pairs spouses_;                    // (RIN, marriage) for each husband and wife
  std::size_t spouse_at_ = 0;
  Pairs children_;  // (marriage, RIN) for each child
};

}  // namespace

ExportReport export_gedcom(ExportDatabase& db, const ExportHeader& header, Output& out,
                           NotesReceiver* receiver) {
  return Exporter(db, out, receiver).run(header);
}

std::string gedcom_day(int year, int month, int day) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  return std::to_string(day) + " " + std::string(kMonths[static_cast<std::size_t>(month - 1)]) +
         " " + std::to_string(year);
}

}  // namespace quillet::gedcom
