// The typed RIN list: what a line parses to, and which entries a group
// run may visit in which order.
#include "select/rin_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillet::select {
namespace {

using Rins = std::vector<double>;

// from, from +- 1, ..., to.
Rins span(double from, double to) {
  Rins r;
  const double step = to < from ? -1 : 1;
  for (double v = from; step > 0 ? v <= to : v >= to; v += step) r.push_back(v);
  return r;
}

Rins operator+(Rins a, const Rins& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// "1,2,...,count".
std::string singles(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += (i > 1 ? "," : "") + std::to_string(i);
  return text;
}

struct ParseCase {
  std::string typed;
  Rins parsed;    // in the order of the text
  Rins runnable;  // sorted, on a database of 1000 individuals
};

TEST(ParseRinList, TypedLinesGiveTheseEntries) {
  const ParseCase cases[] = {
      {"2,4,6,12-20,40-54,60,65", Rins{2, 4, 6} + span(12, 20) + span(40, 54) + Rins{60, 65},
       Rins{2, 4, 6} + span(12, 20) + span(40, 54) + Rins{60, 65}},
      {"30,5,12", {30, 5, 12}, {5, 12, 30}},
      {"2, 4 ,6", {2, 4, 6}, {2, 4, 6}},
      {"12 - 20", span(12, 20), span(12, 20)},
      {"1-300", span(1, 200), span(1, 200)},
      {"3,3,5", {3, 3, 5}, {3, 5}},
      {"5,5", {5, 5}, {5}},
      {"7", {7}, {7}},
      {"12-12", {12}, {12}},
      {singles(201), span(1, 200), span(1, 200)},
      // The second range is cut at the 200th entry: 1 to 189.
      {"150-160,1-195", span(150, 160) + span(1, 189), span(1, 189)},
      // Pieces without a number read as 0, which is no RIN.
      {"5,", {5, 0}, {5}},
      {"", {0}, {}},
      {"abc,4,,x", {0, 4, 0, 0}, {4}},
      // A leading hyphen is a range from a negative start.
      {"-3", span(-3, 3), {1, 2, 3}},
      {"2.5", {2.5}, {}},
      {"2-4.5", {2, 3, 4}, {2, 3, 4}},
      {"2.5-5", {2.5, 3.5, 4.5}, {}},
      // A descending range counts against the 200 like any other.
      {"20-12", span(20, 12), span(12, 20)},
      {"1-190,30-1", span(1, 190) + span(30, 21), span(1, 190)},
      // Later hyphens of a piece are ignored.
      {"12-20-30", span(12, 20), span(12, 20)},
      {"1-99999999999999999999", span(1, 200), span(1, 200)},
      {"1001,1000,999", {1001, 1000, 999}, {999, 1000}},
  };
  for (const auto& c : cases) {
    const Rins parsed = parse_rin_list(c.typed);
    EXPECT_EQ(parsed, c.parsed) << '"' << c.typed << '"';
    const std::vector<notes::Rin> runnable(c.runnable.begin(), c.runnable.end());
    EXPECT_EQ(runnable_rins(parsed, 1000), runnable) << '"' << c.typed << '"';
  }
}

TEST(ParseRinList, AnEnormousNumberNeverMakesMoreThan200Entries) {
  const std::string huge(400, '9');
  const std::string cases[] = {huge + "-1", "1-" + huge, huge + "-" + huge,
                               "-" + huge + "-" + huge};
  for (const auto& typed : cases) {
    const Rins parsed = parse_rin_list(typed);
    EXPECT_GE(parsed.size(), 1u) << typed.size();
    EXPECT_LE(parsed.size(), 200u) << typed.size();
  }
}

struct RunnableCase {
  const char* what;
  double individuals;  // INDIV2.DAT length / 92 - 1
  std::vector<notes::Rin> runnable;
};

TEST(RunnableRins, KeepsEachWholeRinOfTheDatabaseOnceInAscendingOrder) {
  const Rins typed = {10, 3, 0, 11, -1, 2.5, 10, 9, 1};
  const RunnableCase cases[] = {
      {"ten individuals", 10, {1, 3, 9, 10}},
      {"an incomplete record after the ninth", 9.5, {1, 3, 9}},
      {"one individual", 1, {1}},
      {"no individual", 0, {}},
      {"a file shorter than its header", -0.5, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(runnable_rins(typed, c.individuals), c.runnable) << c.what;
}

struct CutCase {
  std::string typed;
  std::string past_capacity;
};

TEST(ParseRinList, SaysWhatIsLeftOutPastThe200thEntry) {
  const CutCase cases[] = {
      {"1-200", ""},
      {"1-200,", ""},  // the 201st piece would be empty: nothing of value is cut
      {"1-300", "201-300"},
      {"1-300,400,5-6", "201-300,400,5-6"},
      {"10000-10300", "10200-10300"},
      {"1-199,5-7", "6-7"},
      {"300-1", "100-1"},
      {singles(201), "201"},
  };
  for (const auto& c : cases) {
    std::string cut = "not cleared";
    parse_rin_list(c.typed, kScreenListCapacity, &cut);
    EXPECT_EQ(cut, c.past_capacity) << c.typed;
  }
}

TEST(LeftOut, NamesEntriesThatAreNoRinAndRepeats) {
  const LeftOut out = left_out({10, 3, 0, 11, -1, 2.5, 10, 0, 3, 3, -0.0, 9}, 10);
  EXPECT_EQ(out.not_rins, (Rins{0, 11, -1, 2.5}));
  EXPECT_EQ(out.repeats, (std::vector<notes::Rin>{3, 10}));
  EXPECT_EQ(entry_text(-0.0), "0");
  EXPECT_EQ(entry_text(2.5), "2.5");
  EXPECT_EQ(entry_text(-3), "-3");
  EXPECT_EQ(entry_text(4294967296.0), "4294967296");
}

}  // namespace
}  // namespace quillet::select
