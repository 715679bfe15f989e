#include "gedcom/gedcom_export.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "console/cp437.h"
#include "gedcom/gedcom_date.h"
#include "gedcom/gedcom_lines.h"
#include "paf/name_text.h"
#include "paf/note_text.h"

namespace quillet::gedcom {
namespace {

// Bytes kept before they are handed to the output.
constexpr std::size_t kFlushAt = 64 * 1024;

// The marriage entries references can reach: a reference is 2 bytes.
constexpr std::uint32_t kMostMarriages = 65535;

// UTF-8 for code page 437 bytes; printable ASCII, nearly all of any
// note, is the same in both.
std::string utf8_of(std::string&& cp437) {
  for (const char c : cp437) {
    if (c < 32 || c > 126) return console::cp437_to_utf8(cp437);
  }
  return std::move(cp437);
}

std::string rin_text(std::uint32_t rin) { return "RIN " + std::to_string(rin) + ": "; }

struct Marriage {
  std::uint16_t husband = 0;  // 0: none, or one left out
  std::uint16_t wife = 0;
};

// (key, value) pairs sorted by key, walked in key order by a cursor.
using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

class Exporter {
 public:
  Exporter(ExportDatabase& db, Output& out, NotesReceiver* receiver)
      : db_(db), out_(out), receiver_(receiver) {}

  ExportReport run(const ExportHeader& header) {
    write_header(header);
    read_marriages();
    for (std::uint32_t rin = 1; rin <= db_.individuals; ++rin) {
      write_individual(rin);
      if (text_.size() >= kFlushAt) flush();
    }
    write_families();
    text_ += "0 TRLR\n";
    flush();
    return std::move(report_);
  }

 private:
  void flush() {
    out_.write(text_);
    text_.clear();
  }

  void leave_out(std::string text) { report_.left_out.push_back(std::move(text)); }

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
  std::string name_word(std::uint32_t rin, std::uint16_t entry, std::string_view part) {
    if (entry == 0) return {};
    const paf::RecordRead<paf::NameRecord> read = paf::read_name(db_.names, entry);
    if (read.past_end) {
      leave_out(rin_text(rin) + "the " + std::string(part) + "'s name entry " +
                std::to_string(entry) + " lies past the end of NAME2.DAT; left out");
      return {};
    }
    return utf8_of(paf::trim_name(read.record.name_text()));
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
    std::string given = who.given1;
    if (!who.given2.empty()) given += (given.empty() ? "" : " ") + who.given2;
    if (given.empty() && who.surname.empty()) return;
    std::string name = given;
    if (!who.surname.empty()) name += (name.empty() ? "/" : " /") + who.surname + "/";
    append_value(text_, 1, "NAME", name);
  }

  void write_families_of(std::uint32_t rin, const paf::IndividualRecord& person) {
    const std::uint16_t own = person.own_marriage_ref();
    bool own_found = own == 0;
    while (spouse_at_ < spouses_.size() && spouses_[spouse_at_].first < rin) ++spouse_at_;
    for (; spouse_at_ < spouses_.size() && spouses_[spouse_at_].first == rin; ++spouse_at_) {
      const std::uint32_t m = spouses_[spouse_at_].second;
      text_ += "1 FAMS @F" + std::to_string(m) + "@\n";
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
    text_ += "1 FAMC @F" + std::to_string(parents) + "@\n";
    children_.emplace_back(parents, rin);
  }

  // The notes as lines in UTF-8, or nothing when there are none or they
  // are left out.
  std::optional<std::vector<std::string>> notes_of(std::uint32_t rin, std::uint16_t first) {
    if (first == 0) return std::nullopt;
    const std::string left_out = rin_text(rin) +
                                 "the notes are damaged and were left out (quillet check lists "
                                 "the damage; quillet notes shows what can be read)";
    if (db_.survey.is_refused(rin)) {
      leave_out(left_out);
      return std::nullopt;
    }
    paf::NoteText text = paf::read_note_text(db_.notes, first);
    if (text.damage) {
      leave_out(left_out);
      return std::nullopt;
    }
    if (text.lines.empty()) return std::nullopt;
    for (std::string& line : text.lines) line = utf8_of(std::move(line));
    return std::move(text.lines);
  }

  void write_individual(std::uint32_t rin) {
    const paf::IndividualRecord person = paf::read_individual(db_.indiv, rin).record;
    IndividualNotes who;
    who.rin = rin;
    who.surname = name_word(rin, person.surname_ref(), "surname");
    who.given1 = name_word(rin, person.given1_ref(), "first given name");
    who.given2 = name_word(rin, person.given2_ref(), "second given name");
    text_ += "0 @I" + std::to_string(rin) + "@ INDI\n";
    write_name(who);
    if (person.sex() == 'M' || person.sex() == 'F') {
      text_ += "1 SEX ";
      text_ += static_cast<char>(person.sex());
      text_ += '\n';
    }
    write_date(rin, "BIRT", "the birth date", person.birth_date());
    write_date(rin, "CHR", "the christening date", person.christening_date());
    write_families_of(rin, person);
    if (auto lines = notes_of(rin, person.notes_ref())) {
      append_note(text_, 1, *lines);
      ++report_.with_notes;
      if (receiver_ != nullptr) {
        who.lines = std::move(*lines);
        receiver_->take(who);
      }
    }
    text_ += "1 RIN " + std::to_string(rin) + "\n";
    ++report_.individuals;
  }

  void write_families() {
    std::sort(children_.begin(), children_.end());
    std::size_t child = 0;
    for (std::uint32_t m = 1; m < marriages_.size(); ++m) {
      const Marriage& f = marriages_[m];
      const bool has_children = child < children_.size() && children_[child].first == m;
      if (f.husband == 0 && f.wife == 0 && !has_children) continue;
      text_ += "0 @F" + std::to_string(m) + "@ FAM\n";
      if (f.husband != 0) text_ += "1 HUSB @I" + std::to_string(f.husband) + "@\n";
      if (f.wife != 0) text_ += "1 WIFE @I" + std::to_string(f.wife) + "@\n";
      for (; child < children_.size() && children_[child].first == m; ++child) {
        text_ += "1 CHIL @I" + std::to_string(children_[child].second) + "@\n";
      }
      ++report_.families;
      if (text_.size() >= kFlushAt) flush();
    }
  }

  ExportDatabase& db_;
  Output& out_;
  NotesReceiver* receiver_;
  ExportReport report_;
  std::string text_;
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
