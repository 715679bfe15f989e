// Parsing and ordering of a typed RIN list.
#include "select/rin_list.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "paf/decimal_text.h"

namespace quillet::select {
namespace {

// NaN fails the first test, and the last test keeps the callers' cast to notes::Rin in range.
bool runnable(double rin, double highest) {
  return rin >= 1 && rin <= highest && rin == std::floor(rin) &&
         rin <= std::numeric_limits<notes::Rin>::max();
}

// The part of a range `start` to `end` after its first `taken` steps.
std::string rest_of_range(double start, double end, double step, double taken) {
  // For 1-300 with room for 200 entries, the start and 199 steps are taken, so next is 1 + 200 =
  // 201 and the text is "201-300"; for 1-201 it is just "201".
  const double next = start + step * (taken + 1);
  if (next == end) return entry_text(end);
  return entry_text(next) + "-" + entry_text(end);
}

void append_piece(std::string* list, const std::string& piece) {
  if (list == nullptr || piece.empty()) return;
  if (!list->empty()) *list += ",";
  *list += piece;
}

}  // namespace

std::string entry_text(double entry) {
  if (entry == 0) entry = 0;  // -0, from "-0", reads as typed zero
  std::ostringstream out;
  // Whole numbers get 17 digits so that 1234567 does not come out as 1.23457e+06.
  out.precision(entry == std::floor(entry) && std::fabs(entry) < 1e15 ? 17 : 6);
  out << entry;
  return out.str();
}

std::vector<double> parse_rin_list(std::string_view text, std::size_t entries_wanted,
                                   std::string* past_capacity) {
  const auto capacity = static_cast<double>(entries_wanted);
  if (past_capacity != nullptr) past_capacity->clear();
  std::vector<double> entries;
  std::string_view rest = text;
  for (;;) {
    const double start = paf::read_number(rest);
    // Stored before any test of capacity, so the result holds at least one entry even for empty
    // text.
    entries.push_back(start);

    const std::size_t comma = rest.find(',');
    const bool more = comma != std::string_view::npos;
    const std::string_view piece = more ? rest.substr(0, comma + 1) : rest;
    rest = more ? rest.substr(comma + 1) : std::string_view{};

    const std::size_t hyphen = piece.find('-');
    if (hyphen != std::string_view::npos) {
      const double end = paf::read_number(piece.substr(hyphen + 1));
      const double step = end < start ? -1 : 1;
      // Whole steps only; an end out of reach of a double (NaN from
      // infinities) adds as many as there is room for.
      const double whole = std::floor(std::fabs(end - start));
      double count = whole;
      // The start is already in entries and uses one place. For 5-3 the step is -1 and count is 2,
      // which adds 4 and 3.
      const double room = capacity - static_cast<double>(entries.size());
      if (!(count <= room)) count = room;
      for (double k = 1; k <= count; ++k) entries.push_back(start + step * k);
      if (!(count >= whole)) append_piece(past_capacity, rest_of_range(start, end, step, count));
    }

    if (!more) return entries;
    // Reached only when a comma follows, so a list that ends exactly at the capacity reports
    // nothing. The untaken text is passed on as typed, after the rest of any range cut short.
    if (static_cast<double>(entries.size()) >= capacity) {
      append_piece(past_capacity, std::string(rest));
      return entries;
    }
  }
}

std::vector<notes::Rin> runnable_rins(const std::vector<double>& entries, double individuals) {
  const double highest = std::floor(individuals);
  std::vector<notes::Rin> rins;
  for (const double rin : entries) {
    if (runnable(rin, highest)) rins.push_back(static_cast<notes::Rin>(rin));
  }
  // Sorting comes first because unique drops only equal neighbours: 5,3,5 becomes 3,5.
  // enter_rin_list also relies on the order when it takes front and back as the run's first and
  // last RIN.
  std::sort(rins.begin(), rins.end());
  rins.erase(std::unique(rins.begin(), rins.end()), rins.end());
  return rins;
}

// Uses the same test as runnable_rins, so whatever that refuses is told here. Entries 7,0,7,7 for
// 10 individuals give not_rins 0 and repeats 7, the third 7 being found in repeats already.
LeftOut left_out(const std::vector<double>& entries, double individuals) {
  const double highest = std::floor(individuals);
  LeftOut out;
  std::vector<notes::Rin> seen;
  for (const double entry : entries) {
    if (!runnable(entry, highest)) {
      // NaN never equals itself: compare the texts, which also keeps -0 as 0.
      const bool told = std::any_of(out.not_rins.begin(), out.not_rins.end(),
                                    [&](double e) { return entry_text(e) == entry_text(entry); });
      if (!told) out.not_rins.push_back(entry);
      continue;
    }
    const auto rin = static_cast<notes::Rin>(entry);
    if (std::find(seen.begin(), seen.end(), rin) == seen.end()) {
      seen.push_back(rin);
    } else if (std::find(out.repeats.begin(), out.repeats.end(), rin) == out.repeats.end()) {
      out.repeats.push_back(rin);
    }
  }
  std::sort(out.repeats.begin(), out.repeats.end());
  return out;
}

}  // namespace quillet::select
