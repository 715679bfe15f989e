/*
 * Builds the candidate's date and relative texts from PAF records. relative_line picks spouse or
 * father by the marriage references, opens the marriage file and hands over to relative_text,
 * which has find_relative settle the RIN and then reads that person's record and name. Missing
 * data gives an empty text at each stage, while a failing read is thrown on after the marriage
 * file has been closed.
 */
#include "select/candidate_text.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>

#include "os/file_error.h"
#include "paf/dos_path.h"
#include "paf/marriage_file.h"
#include "paf/name_text.h"

namespace quillet::select {
namespace {

// An index outside the table gives an empty word, which is how a month of 13 or more passes
// through format_date.
std::string word(const auto& table, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return {};
  return table[static_cast<std::size_t>(index)];
}

// The RIN of the relative to show, and how to label it; RIN 0 when there
// is none. Reads at most the candidate's own and its parents' marriage.
struct Relative {
  std::uint16_t rin = 0;
  RelativeMode mode = RelativeMode::none;
};

// Returns the mode with the RIN because a search begun for a spouse may end with the father, and
// the label must follow what was found.
Relative find_relative(paf::MarriageFile& marriages, const paf::IndividualRecord& candidate,
                       RelativeMode mode) {
  std::uint16_t rin = 0;
  if (mode == RelativeMode::spouse) {
    const std::optional<paf::MarriageRecord> own =
        paf::read_marriage(marriages, candidate.own_marriage_ref());
    // An own marriage that cannot be found ends the search here; the father is not tried.
    if (!own) return {};
    // With a sex other than M or F, or a partner RIN of 0, rin stays 0 and the search moves on to
    // the parents' marriage.
    if (candidate.sex() == 'M') rin = own->wife_rin();
    if (candidate.sex() == 'F') rin = own->husband_rin();
    if (rin != 0) return {rin, mode};
    if (candidate.parents_marriage_ref() == 0) return {};
    mode = RelativeMode::father;
  }
  const std::optional<paf::MarriageRecord> parents =
      paf::read_marriage(marriages, candidate.parents_marriage_ref());
  if (!parents || parents->husband_rin() == 0) return {};
  return {parents->husband_rin(), mode};
}

std::string_view relative_label(RelativeMode mode, std::uint8_t relative_sex) {
  if (mode == RelativeMode::father) return "Father : ";
  if (relative_sex == 'M') return "Husband : ";
  if (relative_sex == 'F') return "Wife : ";
  return {};
}

std::string relative_text(paf::MarriageFile& marriages, paf::IndividualFile& indiv,
                          paf::NameFile& names, const paf::IndividualRecord& candidate,
                          RelativeMode mode) {
  const Relative relative = find_relative(marriages, candidate, mode);
  if (relative.rin == 0) return {};
  const paf::RecordRead<paf::IndividualRecord> read = paf::read_individual(indiv, relative.rin);
  if (read.past_end) return {};
  const paf::IndividualRecord& person = read.record;
  // A record without surname and given names has nothing to show, so not even the label is given.
  if (person.surname_ref() == 0 && person.given1_ref() == 0 && person.given2_ref() == 0) return {};
  return std::string(relative_label(relative.mode, person.sex())) + name_line(names, person);
}

}  // namespace

const DateWords& date_words() {
  // Indexed directly by the stored month and qualifier, so the order matters: the blank at index 2
  // is the date without a qualifier.
  static const DateWords words{
      {"", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
      {"Bef", "Abt", "", "Aft"}};
  return words;
}

std::string format_date(const paf::PackedDate& date, const DateWords& words) {
  const int year = date.year();
  if (year == 0 || year > latest_year) return {};
  // The day brings its own leading blank: 5 Mar 1850 without qualifier becomes "  5 Mar  1850".
  const std::string day = date.day() == 0 ? std::string() : " " + std::to_string(date.day());
  // The second year is written in full: 1750 with an offset of 1 gives "1750/1751".
  const std::string second_year = date.dual_year_offset() == 0
                                      ? std::string()
                                      : "/" + std::to_string(year + date.dual_year_offset());
  return word(words.qualifiers, date.qualifier()) + " " + day + " " +
         word(words.months, date.month()) + " " + " " + std::to_string(year) + second_year;
}

PickedDate pick_date(const paf::IndividualRecord& individual, const DateWords& words) {
  PickedDate picked{format_date(individual.birth_date(), words), DateSource::birth};
  if (picked.text.empty()) {
    // The source becomes christening even if this text is empty too; date_label therefore checks
    // the text before it trusts the source.
    picked = {format_date(individual.christening_date(), words), DateSource::christening};
  }
  return picked;
}

std::string_view date_label(const std::string& text, DateSource source) {
  return !text.empty() && source == DateSource::christening ? "Chr  : " : "Born : ";
}

std::string relative_line(os::FileSystem& fs, const std::string& marr_path,
                          paf::IndividualFile& indiv, paf::NameFile& names,
                          const paf::IndividualRecord& candidate) {
  RelativeMode mode = RelativeMode::none;
  // The candidate's own marriage takes precedence; the parents' marriage is the starting point
  // only when there is none.
  if (candidate.own_marriage_ref() != 0) {
    mode = RelativeMode::spouse;
  } else if (candidate.parents_marriage_ref() != 0) {
    mode = RelativeMode::father;
  }
  if (mode == RelativeMode::none) return {};

  // Nothing checks for MARR2.DAT before this point, and a database without
  // marriages must still let the user pick an individual.
  if (fs.find(paf::host_path(marr_path)).kind != os::Found::Kind::file) return {};

  paf::MarriageFile marriages = paf::open_marriage_file(fs, marr_path);
  std::string text;
  try {
    text = relative_text(marriages, indiv, names, candidate, mode);
  } catch (...) {
    // The read's failure is the one to report; the file goes all the same.
    try {
      paf::close_marriage_file(marriages);
    } catch (const os::FileError&) {
    }
    throw;
  }
  // Outside the try, so on this path a failure to close does reach the caller.
  paf::close_marriage_file(marriages);
  return text;
}

}  // namespace quillet::select
