// IndividualRecord: one 92-byte record of INDIV2.DAT (records 2 and up;
// RIN r is record r + 1). The record keeps all its bytes; the accessors
// read the interpreted fields in place, so every other byte is written
// back exactly as it was read.
//
//   offset width field                 encoding / meaning
//   0      2     surname_ref           u16 name entry; 0 = none
//   2      2     given1_ref            u16 name entry; 0 = none
//   4      2     given2_ref            u16 name entry; 0 = none
//   6      2     reserved_06           preserved
//   8      2     reserved_08           preserved
//   10     1     sex                   'M', 'F', anything else is neither
//   11     4     birth_date            PackedDate
//   15     8     reserved_15           preserved
//   23     4     christening_date      PackedDate
//   27     49    reserved_27           preserved
//   76     2     own_marriage_ref      u16 MARR2.DAT entry; 0 = none
//   78     2     parents_marriage_ref  u16 MARR2.DAT entry; 0 = none
//   80     10    reserved_80           preserved
//   90     2     notes_ref             u16 first note block; 0 = no notes
//
// Header (record 1): characters 2 to 11 (offsets 1-10) hold
// individual_count as decimal text; the other 82 bytes are preserved.
// u16 = unsigned 16-bit little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "paf/bytes.h"
#include "paf/packed_date.h"

namespace quillet::paf {

struct IndividualRecord {
  static constexpr std::size_t kSize = 92;
  static constexpr std::size_t kSurnameRef = 0;
  static constexpr std::size_t kGiven1Ref = 2;
  static constexpr std::size_t kGiven2Ref = 4;
  static constexpr std::size_t kSex = 10;
  static constexpr std::size_t kBirthDate = 11;
  static constexpr std::size_t kChristeningDate = 23;
  static constexpr std::size_t kOwnMarriageRef = 76;
  static constexpr std::size_t kParentsMarriageRef = 78;
  static constexpr std::size_t kNotesRef = 90;

  std::array<std::uint8_t, kSize> bytes{};

  std::uint16_t surname_ref() const { return get_u16(bytes, kSurnameRef); }
  std::uint16_t given1_ref() const { return get_u16(bytes, kGiven1Ref); }
  std::uint16_t given2_ref() const { return get_u16(bytes, kGiven2Ref); }
  std::uint8_t sex() const { return bytes[kSex]; }
  PackedDate birth_date() const {
    return PackedDate::from(std::span(bytes).subspan(kBirthDate, 4));
  }
  PackedDate christening_date() const {
    return PackedDate::from(std::span(bytes).subspan(kChristeningDate, 4));
  }
  std::uint16_t own_marriage_ref() const { return get_u16(bytes, kOwnMarriageRef); }
  std::uint16_t parents_marriage_ref() const { return get_u16(bytes, kParentsMarriageRef); }
  std::uint16_t notes_ref() const { return get_u16(bytes, kNotesRef); }

  // Changes bytes 90 and 91 and nothing else.
  void set_notes_ref(std::uint16_t block) { put_u16(bytes, kNotesRef, block); }
};

}  // namespace quillet::paf
