// The layout of NOTES2.DAT and the pure operations on its records, so that
// the note engine can plan every write of an individual in memory before
// it commits any.
//
// 128-byte records numbered from 1, grouped in blocks of two: block b is
// record 2b + 1 (first half) and record 2b + 2 (second half), the 256
// bytes from file byte 256 x b. Block numbers are unsigned 16-bit (0 to
// 65535); record numbers are 32-bit (up to 131072). Block 0 is no note
// block: its first record is the header.
//
// Header (record 1):
//   offset width name        meaning
//   0      1     -           preserved
//   1      10    last_block  highest block in use, decimal text, written
//                            left-justified and blank padded ("123       ")
//   11     117   -           preserved
// Record 2 is neither read nor written.
//
// Note block:
//   record       offset width name        meaning
//   first half   0      2     next_block  u16 next block of the chain; 0 = last
//   first half   2      126   text        bytes 1-126 of the block's text
//   second half  0      128   text        bytes 127-254 of the block's text
//
// The text areas of a chain, in order, form one stream of stored lines:
// a marker byte (0x01: an empty line stands before this line; 0x00: none),
// the characters, a terminator 0x00. The stream ends at the first three
// consecutive zero bytes found inside one record's text area (searched
// from character 3 of a first half, character 1 of a second half), or with
// the chain. u16 = unsigned 16-bit little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "paf/bytes.h"

namespace quillet::paf {

inline constexpr std::size_t kNoteRecordSize = 128;
inline constexpr std::size_t kNoteBlockSize = 2 * kNoteRecordSize;
// 1-based character where the text area of each half begins.
inline constexpr int kFirstHalfTextStart = 3;
inline constexpr int kSecondHalfTextStart = 1;

using NoteRecord = std::array<std::uint8_t, kNoteRecordSize>;

struct NoteBlock {
  NoteRecord first_half{};
  NoteRecord second_half{};
};

// Record number of the first half of block b: 2b + 1 (FF FF gives 131071).
constexpr std::uint32_t block_record(std::uint16_t block) { return 2 * std::uint32_t{block} + 1; }
// The block that record r belongs to, and whether r is its first half.
constexpr std::uint32_t record_block(std::uint32_t record) { return (record - 1) / 2; }
constexpr bool is_first_half(std::uint32_t record) { return record % 2 == 1; }

// next_block at offsets 0-1 of a first half.
inline std::uint16_t read_next_block(const NoteRecord& first_half) {
  return get_u16(first_half, 0);
}
inline void put_next_block(NoteRecord& first_half, std::uint16_t next) {
  put_u16(first_half, 0, next);
}

// Searches `record` from 1-based character `start` for three consecutive
// zero bytes. Found at character q: characters q to 128 become zero and q
// is returned. Not found: the record is unchanged and 0 is returned.
// Three zeros split over two records are an end marker in neither.
// REQUIRES: 1 <= start <= 128.
int trim_at_end_marker(NoteRecord& record, int start);

// The bytes without the zero bytes at their end (all zeros give nothing).
std::vector<std::uint8_t> strip_trailing_zeros(std::span<const std::uint8_t> bytes);

// last_block read from a header record: characters 2 to 11 as a decimal
// number ("00012     " gives 12; no digits give 0).
double parse_last_block(const NoteRecord& header);
// Writes n into characters 2 to 11: its digits, left-justified, padded with
// blanks (12 becomes "12" and eight blanks); the other 118 bytes stay.
void put_last_block(NoteRecord& header, std::uint32_t n);

// The first block to allocate after a header's last_block: last_block + 1
// for a whole number from 0 on, nothing for any other (the header is
// damaged). A result above 65,535 means that no block can be allocated;
// a last_block above 2^40 gives 2^40 + 1, far above any block as well.
std::optional<std::uint64_t> next_free_block(double last_block);
// next_free_block of the header's last_block.
std::optional<std::uint64_t> header_next_free_block(const NoteRecord& header);

}  // namespace quillet::paf
