// The REPEAT.$$$ encoding, byte for byte, and its reader.
#include "flow/repeat_file.h"

#include <gtest/gtest.h>

namespace quillet::flow {
namespace {

// A run over all individuals of the database in C:\PAF, about to go on
// with RIN 8 after RIN 7 of 250, on the first run after the banner with a
// three-line text file.
CarriedValues all_run_example() {
  // The two group fields stay at their defaults and come out as the closing 0,0 of the first line.
  CarriedValues v;
  v.indiv_path = "C:\\PAF\\indiv2.dat";
  v.notes_path = "C:\\PAF\\notes2.dat";
  v.text_path = "C:\\TEXT\\NOTES.TXT";
  v.name_path = "C:\\PAF\\name2.dat";
  v.marr_path = "C:\\PAF\\marr2.dat";
  // The folder ends in a backslash, so its field ends in \" in the file. A backslash escapes
  // nothing there, and that quote closes the field.
  v.data_dir = "C:\\PAF\\";
  v.current_rin = 8;
  v.last_rin = 250;
  v.target_kind = "A";
  v.text_line_count = 3;
  v.text_name = "NOTES.TXT";
  v.repeat_choice = 3;
  return v;
}

// Line one holds six quoted texts, then current_rin, last_rin, group_stop_rin and group_next. Line
// two holds the target letter, line count, text name and repeat choice. Both end in CR LF.
constexpr char kAllRunBytes[] =
    "\"C:\\PAF\\indiv2.dat\",\"C:\\PAF\\notes2.dat\",\"C:\\TEXT\\NOTES.TXT\","
    "\"C:\\PAF\\name2.dat\",\"C:\\PAF\\marr2.dat\",\"C:\\PAF\\\",8,250,0,0\r\n"
    "\"A\",3,\"NOTES.TXT\",3\r\n";

TEST(RepeatFile, AnAllIndividualsRunIsTwoLines) {
  EXPECT_EQ(encode_repeat_file(all_run_example()), kAllRunBytes);
  EXPECT_EQ(decode_repeat_file(kAllRunBytes), all_run_example());
}

// Back in ProgramState, a RIN, a list position or a count is a whole
// number and the target one of its letters; a file that holds anything
// else is not as this program wrote it, and nothing of it is taken.
TEST(RepeatFile, OnlyWholeNumbersAndKnownTargetsGoBackIntoTheState) {
  state::ProgramState st;
  ASSERT_TRUE(restore_carried(all_run_example(), st));
  EXPECT_EQ(st.target, notes::Target::all);
  EXPECT_EQ(st.current_rin, 8u);
  // Reading the state back must give the same values, so the two conversions cannot drift apart
  // unnoticed.
  EXPECT_EQ(carried_values(st), all_run_example());

  struct Case {
    const char* what;
    void (*spoil)(CarriedValues&);
  };
  // Each case spoils one field of an otherwise valid set. 4294967296 is 2^32, one more than 32
  // bits can hold. The spoiled list entry is the last of the 200, and it is refused although
  // target "A" uses no list.
  const Case cases[] = {
      {"a RIN with a fraction", [](CarriedValues& v) { v.current_rin = 2.5; }},
      {"a negative RIN", [](CarriedValues& v) { v.last_rin = -1; }},
      {"a position past 32 bits", [](CarriedValues& v) { v.group_next = 4294967296.0; }},
      {"a list entry with a fraction", [](CarriedValues& v) { v.rin_list[199] = 0.5; }},
      {"a count with a fraction", [](CarriedValues& v) { v.text_line_count = 1.25; }},
      {"a target that no key sets", [](CarriedValues& v) { v.target_kind = "X"; }},
  };
  for (const auto& c : cases) {
    CarriedValues v = all_run_example();
    c.spoil(v);
    // The marker name and the zero RIN show that a refusal leaves the state untouched: a partial
    // restore could leave NOTES.TXT or 8 behind.
    state::ProgramState kept;
    kept.text_name = "KEPT.TXT";
    EXPECT_FALSE(restore_carried(v, kept)) << c.what;
    EXPECT_EQ(kept.text_name, "KEPT.TXT") << c.what;
    EXPECT_EQ(kept.current_rin, 0u) << c.what;
  }
}

TEST(RepeatFile, AGroupListCarriesAllTwoHundredPositions) {
  CarriedValues v = all_run_example();
  v.target_kind = "G";
  v.current_rin = 2;
  v.last_rin = 3;
  v.group_stop_rin = 3;
  v.group_next = 2;
  // Repeated RINs are kept as separate entries, in order: 2, 2, 2, 3.
  v.rin_list[0] = 2;
  v.rin_list[1] = 2;
  v.rin_list[2] = 2;
  v.rin_list[3] = 3;

  std::string expected =
      "\"C:\\PAF\\indiv2.dat\",\"C:\\PAF\\notes2.dat\",\"C:\\TEXT\\NOTES.TXT\","
      "\"C:\\PAF\\name2.dat\",\"C:\\PAF\\marr2.dat\",\"C:\\PAF\\\",2,3,3,2\r\n"
      "2\r\n2\r\n2\r\n3\r\n";
  // Unused positions are written as 0, so 4 filled and 196 empty lines make 200. They stand before
  // the target line, so a reader meets the list before the "G".
  for (int i = 0; i < 196; ++i) expected += "0\r\n";
  expected += "\"G\",3,\"NOTES.TXT\",3\r\n";

  EXPECT_EQ(encode_repeat_file(v), expected);
  EXPECT_EQ(decode_repeat_file(expected), v);
}

TEST(RepeatFile, NumbersArePlainDecimalsThatReadBackExactly) {
  struct Case {
    double value;
    const char* text;
  };
  // A third needs 16 digits to read back as the same double, and 1e20 is written out without an
  // exponent.
  const Case cases[] = {
      {0, "0"},
      {8, "8"},
      {250, "250"},
      {-3, "-3"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {1e20, "100000000000000000000"},
      {123456.75, "123456.75"},
  };
  for (const Case& c : cases) {
    CarriedValues v;
    v.current_rin = c.value;
    const std::string bytes = encode_repeat_file(v);
    EXPECT_EQ(bytes, std::string("\"\",\"\",\"\",\"\",\"\",\"\",") + c.text +
                         ",0,0,0\r\n\"\",0,\"\",0\r\n");
    // A fraction such as 2.5 decodes without complaint here; it is restore_carried that refuses it
    // as a RIN.
    const auto back = decode_repeat_file(bytes);
    ASSERT_TRUE(back) << c.text;
    EXPECT_EQ(back->current_rin, c.value) << c.text;
  }
}

// Locations are carried byte for byte as typed: UTF-8, a home directory.
TEST(RepeatFile, TypedUtf8LocationsComeBackAsTyped) {
  CarriedValues v = all_run_example();
  // A hex escape takes in every hex digit that follows, so these literals rely on the next
  // character, such as t or a slash, not being one.
  v.data_dir = "~/d\xc3\xa4t\xc3\xa4/";
  v.indiv_path = v.data_dir + "indiv2.dat";
  v.text_path = "t\xe2\x82\xac/n\xc3\xb6tes.txt";
  v.text_name = "n\xc3\xb6tes.txt";
  const std::string bytes = encode_repeat_file(v);
  EXPECT_NE(bytes.find("\"~/d\xc3\xa4t\xc3\xa4/\""), std::string::npos) << bytes;
  EXPECT_EQ(decode_repeat_file(bytes), v);
}

TEST(RepeatFile, ADoubleQuoteInATextIsDoubledAndReadBackAsOne) {
  CarriedValues v = all_run_example();
  v.text_path = "C:\\TEXT\\say \"hi\".txt";
  // A lone quote becomes four in the file: the opening one, the doubled pair and the closing one.
  v.text_name = "\"";
  // This text holds a quote directly before a comma, which looks like the end of a field. It is
  // written as "a"""",b", and only pairing the quotes from the left shows that the comma is text.
  v.data_dir = "a\"\",b";
  const std::string bytes = encode_repeat_file(v);
  EXPECT_NE(bytes.find("\"C:\\TEXT\\say \"\"hi\"\".txt\""), std::string::npos) << bytes;
  EXPECT_NE(bytes.find(",\"\"\"\",3\r\n"), std::string::npos) << bytes;
  EXPECT_EQ(decode_repeat_file(bytes), v);
}

TEST(RepeatFile, EveryTruncationIsRefused) {
  const std::string whole = kAllRunBytes;
  // The prefixes run from the empty file to one lacking just the final line feed, so the closing
  // CR LF is required.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    EXPECT_FALSE(decode_repeat_file(whole.substr(0, n))) << "first " << n << " bytes";
  }
}

TEST(RepeatFile, BytesOutOfLayoutAreRefused) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The six texts and their trailing comma are valid, so a case built on this prefix is refused
  // for what follows it.
  const std::string line1 = "\"i\",\"n\",\"t\",\"m\",\"r\",\"d\",";
  // The infinity and not-a-number spellings are ones that standard number parsing accepts, so the
  // decoder has to turn them away itself. 1e999 is well formed but overflows a double.
  const Case cases[] = {
      {"line feed alone", line1 + "8,250,0,0\n\"A\",3,\"N\",3\n"},
      {"blank after a comma", line1 + "8, 250,0,0\r\n\"A\",3,\"N\",3\r\n"},
      {"leading blank of a number", line1 + " 8,250,0,0\r\n\"A\",3,\"N\",3\r\n"},
      {"unquoted text", "i,\"n\",\"t\",\"m\",\"r\",\"d\",8,250,0,0\r\n\"A\",3,\"N\",3\r\n"},
      {"number that is not one", line1 + "8x,250,0,0\r\n\"A\",3,\"N\",3\r\n"},
      {"number beyond any double", line1 + "1e999,250,0,0\r\n\"A\",3,\"N\",3\r\n"},
      {"infinity", line1 + "-inf,250,0,0\r\n\"A\",3,\"N\",3\r\n"},
      {"not a number", line1 + "8,-nan,0,0\r\n\"A\",3,\"N\",3\r\n"},
      {"missing number", line1 + "8,250,0\r\n\"A\",3,\"N\",3\r\n"},
      {"list lines missing for a group", line1 + "8,250,3,1\r\n\"G\",3,\"N\",3\r\n"},
      {"list lines for no group", line1 + "8,250,0,0\r\n2\r\n\"A\",3,\"N\",3\r\n"},
      {"fraction as repeat choice", line1 + "8,250,0,0\r\n\"A\",3,\"N\",2.5\r\n"},
      {"bytes after the last line", line1 + "8,250,0,0\r\n\"A\",3,\"N\",3\r\nx"},
      {"unclosed quote", line1 + "8,250,0,0\r\n\"A,3,N,3\r\n"},
  };
  for (const Case& c : cases) EXPECT_FALSE(decode_repeat_file(c.bytes)) << c.what;
}

}  // namespace
}  // namespace quillet::flow
