// The lookup of one specific individual: the entry screen for a RIN or a
// last and first name, the range check of a typed RIN, the search of the
// name tree and the scan of every individual for the name, and the
// prompts between them. It ends when the user accepts a candidate (the
// engine then adds the text to that individual alone) or quits.
//
// Colours are part of what the user sees: after a line entry they stay
// bright white until a screen sets them again, so the name path writes its
// must-enter prompt and an early not-found line in bright white, and the
// entry screen's title takes whatever colours the attempt before it left.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "console/grid.h"
#include "paf/decimal_text.h"
#include "paf/name_text.h"
#include "search/name_pattern.h"
#include "select/internal/candidate_screen.h"
#include "select/internal/typed_rin.h"
#include "select/name_candidates.h"
#include "select/select_steps.h"

namespace quillet::select {
namespace {

using console::kBlack;
using console::kBrightWhite;
using console::kWhite;

// How one attempt, from the entry screen on, ended.
enum class Outcome {
  restart,          // back to a fresh entry screen
  accepted,         // current_rin is the individual wanted
  quit_from_start,  // finish_run from its beginning
  quit_closing,     // finish_run at its closing step
};

Outcome search_again_or_quit(Session& s) {
  return s.con.choose_key("SsQq", s.st.last_key) <= 2 ? Outcome::restart : Outcome::quit_closing;
}

Outcome must_enter(Session& s) {
  auto& con = s.con;
  con.place_cursor(7, 16);
  con.put_line("You must enter either a RIN or LAST name");
  con.place_cursor(9, 22);
  con.put_line("Press <R>e-enter, or <Q>uit ");
  return con.choose_key("RrQq", s.st.last_key) <= 2 ? Outcome::restart : Outcome::quit_from_start;
}

Outcome out_of_range(Session& s, double count) {
  auto& con = s.con;
  con.clear_screen();
  con.place_cursor(4, 15);
  con.put_line("***  RIN out of range, Press any key to continue  ***");
  con.place_cursor(5, 24);
  con.set_colours(kWhite, kBlack);
  con.put_text(" RIN must be between ");
  con.set_colours(kBrightWhite, kBlack);
  con.put_text("1 ");
  con.set_colours(kWhite, kBlack);
  con.put_text("and ");
  con.set_colours(kBrightWhite, kBlack);
  con.put_number(count);
  con.put_line();
  con.set_colours(kWhite, kBlack);
  con.wait_any_key(s.st.last_key);
  s.files.close_all();
  con.clear_screen();
  return Outcome::restart;
}

// N on a candidate while the RIN field holds text: that attempt is over,
// whichever way the candidate was found.
Outcome rejected_typed_rin(Session& s) {
  auto& con = s.con;
  s.files.close_all();
  con.set_colours(kWhite, kBlack);
  con.place_cursor(14, 20);
  con.put_line("Press <S>earch again or <Q>uit.");
  return search_again_or_quit(s);
}

// What was looked for, as the user typed it: "BAUER, Jurgen", "BAUER", or
// the RIN field's text ("RIN abc"), never an empty name or a lone comma.
struct Sought {
  std::string rin_text;
  std::string last_name;
  std::string first_name;
  std::string said() const {
    if (!rin_text.empty()) return "RIN " + rin_text;
    return first_name.empty() ? last_name : last_name + ", " + first_name;
  }
};

// `offered`: candidates were shown and refused, so it is the others that
// were not found.
Outcome not_found(Session& s, const Sought& sought, bool offered) {
  auto& con = s.con;
  const std::string line =
      offered ? "No other " + sought.said() + " found." : sought.said() + " not found.";
  const int col = std::max(1, std::min(24, console::kCols + 1 - static_cast<int>(line.size())));
  con.erase_span(10, std::min(col, 24), console::kCols);
  con.place_cursor(10, col);
  con.put_line(line.substr(0, console::kCols));
  con.place_cursor(14, 20);
  con.put_line("Press <S>earch again or <Q>uit.");
  return search_again_or_quit(s);
}

void show_searching(console::Console& con) {
  con.place_cursor(10, 30);
  con.set_colours(kBrightWhite, kBlack);
  con.put_line("** SEARCHING **");
  con.set_colours(kWhite, kBlack);
  con.refresh();  // the scan may take a while
}

// Whom one pass of the search offers: those the exact search finds, or
// those the search blind to case and accents does.
struct Offered {
  const NameMatch* exact = nullptr;
  const LooseMatch* loose = nullptr;
  bool takes(const paf::IndividualRecord& individual) const {
    return exact ? is_candidate(*exact, individual) : is_candidate(*loose, individual);
  }
};

// How a pass of offering candidates ended.
enum class Pass { accepted, quit, rejected_rin, done };

// Offers each individual `who` takes, in RIN order, until one is accepted;
// `offered` is set once one was shown and refused.
Pass offer_each(Session& s, LookupFiles& files, double count, const Offered& who, bool typed_rin,
                bool& offered) {
  auto& con = s.con;
  show_searching(con);
  const std::uint32_t last_record = scan_end(files.indiv, count);
  for (std::uint32_t r = 2; r <= last_record && r != 0; ++r) {
    const paf::IndividualRecord individual = paf::read_individual_at(files.indiv, r).record;
    if (!who.takes(individual)) continue;

    s.st.current_rin = r - 1;
    if (offer_candidate(s, files, individual)) return Pass::accepted;
    offered = true;
    if (typed_rin) return Pass::rejected_rin;
    con.erase_span(10, 15, 40);
    con.place_cursor(10, 24);
    con.show_key_prompt({"<", "C", ">ontinue or <", "Q", ">uit ?"}, false);
    if (con.choose_key("CcQq", s.st.last_key) > 2) return Pass::quit;
    con.erase_span(10, 15, 40);
    show_searching(con);
  }
  return Pass::done;
}

// Whether anyone at all would be offered: the search blind to accents is
// offered only when it finds someone.
bool anyone(LookupFiles& files, double count, const LooseMatch& loose) {
  if (!loose.any()) return false;
  const std::uint32_t last_record = scan_end(files.indiv, count);
  for (std::uint32_t r = 2; r <= last_record && r != 0; ++r) {
    if (is_candidate(loose, paf::read_individual_at(files.indiv, r).record)) return true;
  }
  return false;
}

// When the exact search found nobody: asks whether to search again blind
// to case and accents (André as Andre, Müller as Mueller).
bool wants_alike(Session& s, const Sought& sought) {
  auto& con = s.con;
  const std::string line = "No " + sought.said() + ". Search ignoring accents? (Y/N)";
  const int col = std::max(1, std::min(24, console::kCols + 1 - static_cast<int>(line.size())));
  con.erase_span(10, std::min(col, 15), console::kCols);
  con.place_cursor(10, col);
  con.put_line(line.substr(0, console::kCols));
  const bool yes = con.choose_key("YyNn", s.st.last_key) <= 2;
  con.erase_span(10, 1, console::kCols);
  return yes;
}

// Offers every individual with the surname (and the first given name,
// when one was typed) in RIN order until one is accepted; when there is
// none, offers to search blind to case and accents. A RIN text whose
// number is not above 0 searches too, for the empty names; `typed_rin`
// says so, and then a rejected candidate ends the attempt as a rejected
// RIN does, since the user typed in the RIN field.
Outcome name_search(Session& s, LookupFiles& files, double count, std::string last_name,
                    std::string first_name, const std::string& rin_text) {
  const bool typed_rin = !rin_text.empty();
  // Trimmed as the stored names are, so that a typed last letter above 127
  // (André) is compared as the stored one is, and trailing blanks do not
  // count.
  const std::string typed_last = paf::trim_name(last_name);
  last_name = paf::fold_upper(typed_last);
  first_name = paf::trim_name(first_name);
  const search::NamePattern alike_given(first_name);
  const std::string given_key = paf::fold_upper(first_name);
  if (!first_name.empty() && static_cast<unsigned char>(first_name[0]) > 90) {
    first_name[0] = static_cast<char>(static_cast<unsigned char>(first_name[0]) - 32);
  }

  const Sought sought{rin_text, last_name, first_name};
  const std::optional<NameMatch> match = find_name_match(files.names, last_name, given_key);
  bool offered = false;
  if (match) {
    switch (offer_each(s, files, count, {&*match, nullptr}, typed_rin, offered)) {
      case Pass::accepted: return Outcome::accepted;
      case Pass::quit: return Outcome::quit_closing;
      case Pass::rejected_rin: return rejected_typed_rin(s);
      case Pass::done: break;
    }
  }
  if (offered || typed_rin) return not_found(s, sought, offered);
  const LooseMatch loose =
      find_loose_match(files.names, search::NamePattern(typed_last), alike_given);
  if (!anyone(files, count, loose) || !wants_alike(s, sought)) return not_found(s, sought, false);
  switch (offer_each(s, files, count, {nullptr, &loose}, false, offered)) {
    case Pass::accepted: return Outcome::accepted;
    case Pass::quit: return Outcome::quit_closing;
    case Pass::rejected_rin: return rejected_typed_rin(s);
    case Pass::done: break;
  }
  return not_found(s, sought, offered);
}

Outcome attempt(Session& s) {
  auto& con = s.con;
  auto& st = s.st;
  s.files.close_all();
  con.clear_screen();
  st.current_rin = 0;

  con.place_cursor(1, 20);
  con.put_line("NOTES TO PRINT or TRANFER");
  con.set_colours(kWhite, kBlack);
  con.place_cursor(3, 10);
  con.put_text("1> RIN if known, else [ENTER]  : ");
  const console::EntryField rin_field = con.record_field();
  con.tab_to(10);
  con.put_text("2> Last NAME if RIN unknown    : ");
  const console::EntryField last_name_field = con.record_field();
  con.tab_to(10);
  con.put_text("3> First NAME                  : ");
  const console::EntryField first_name_field = con.record_field();

  const std::string rin_text = con.read_field(rin_field);
  con.set_colours(kWhite, kBlack);
  std::string last_name;
  std::string first_name;
  if (rin_text.empty()) {
    last_name = con.read_field(last_name_field);
    if (last_name.empty()) return must_enter(s);
    first_name = con.read_field(first_name_field);
  }
  const double typed = rin_text.empty() ? 0 : paf::read_number(rin_text);

  LookupFiles files = open_lookup_files(s);
  const double count = paf::individual_count(files.indiv);
  if (typed > count) return out_of_range(s, count);

  if (typed > 0) {
    st.current_rin = typed_rin(typed);
    const paf::IndividualRecord individual =
        paf::read_individual_at(files.indiv, notes::rin_record(st.current_rin)).record;
    if (offer_candidate(s, files, individual)) return Outcome::accepted;
    return rejected_typed_rin(s);
  }
  return name_search(s, files, count, last_name, first_name, rin_text);
}

}  // namespace

Step lookup_individual(Session& s) {
  for (;;) {
    switch (attempt(s)) {
      case Outcome::restart: break;
      case Outcome::accepted: s.files.close_all(); return Step::append_notes;
      case Outcome::quit_from_start: return Step::finish_run;
      case Outcome::quit_closing: return Step::finish_run_closing;
    }
  }
}

}  // namespace quillet::select
