// What the lookup's tests share: a session whose data directory holds a
// database written by the PAF fixture builder, with the date tables filled
// as the target choice fills them on the way to the lookup, and small
// words for rows, raw bytes and name trees built by hand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/paf_fixture.h"
#include "support/screen_session.h"
#include "support/temp_dir.h"

namespace quillet::select {

inline constexpr std::size_t kIndivSize = 92;
inline constexpr std::size_t kNameSize = 21;
inline constexpr std::size_t kMarrSize = 28;

inline void fill_date_tables(state::ProgramState& st) {
  st.month_names = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  st.date_qualifiers = {"Bef", "Abt", "", "Aft"};
}

// Writes `db` into the session's directory PAF and points the session's
// state at it, as the location screen and the target choice leave it.
inline void give_database(testing::ScreenSession& t, const testing::PafFixture& db) {
  std::filesystem::create_directories(t.dir.path() / "PAF");
  db.write(t.file("PAF"));
  auto& st = t.state();
  st.db.data_dir = "PAF\\";
  st.db.indiv = "PAF\\indiv2.dat";
  st.db.names = "PAF\\name2.dat";
  st.db.marriages = "PAF\\marr2.dat";
  st.db.notes = "PAF\\notes2.dat";
  st.target = notes::Target::single;
  fill_date_tables(st);
}

// A row as it shows with `text` starting at column `col`.
inline std::string at_col(int col, std::string_view text) {
  return std::string(static_cast<std::size_t>(col - 1), ' ') + std::string(text);
}

// Overwrites bytes of a file of the session's database directory.
inline void patch(testing::ScreenSession& t, const std::string& name, std::size_t offset,
                  const std::vector<std::uint8_t>& bytes) {
  std::string all = testing::read_file(t.file("PAF/" + name));
  for (std::size_t i = 0; i < bytes.size(); ++i) all[offset + i] = static_cast<char>(bytes[i]);
  testing::write_file(t.file("PAF/" + name), all);
}

inline void put_u16(testing::ScreenSession& t, const std::string& name, std::size_t offset,
                    std::uint16_t value) {
  patch(t, name, offset,
        {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)});
}

// One entry of a NAME2.DAT written by hand: its links and its 17 text
// bytes (shorter texts are padded with blanks).
struct RawName {
  std::uint16_t left;
  std::string text;
  std::uint16_t right;
};

// NAME2.DAT bytes: a header record, then entries 1, 2, ... in order.
inline std::string name_file(const std::vector<RawName>& entries) {
  std::string b(kNameSize, '#');
  for (const RawName& e : entries) {
    std::string rec(kNameSize, ' ');
    rec[0] = static_cast<char>(e.left & 0xFF);
    rec[1] = static_cast<char>(e.left >> 8);
    for (std::size_t i = 0; i < e.text.size() && i < 17; ++i) rec[2 + i] = e.text[i];
    rec[19] = static_cast<char>(e.right & 0xFF);
    rec[20] = static_cast<char>(e.right >> 8);
    b += rec;
  }
  return b;
}

}  // namespace quillet::select
