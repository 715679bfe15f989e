// A small vocabulary for note engine tests: a database written byte by
// byte (individuals with their notes pointers, NOTES2.DAT records written
// in a compact notation), a text file, one call of the engine, and the
// files read back whole so that a test can say exactly which bytes change.
//
// Record notation: space-separated units, each a hex byte ("41") or a
// quoted text ('AB'), either followed by *N to repeat it N times:
// "00 00 01 'AB' 00" or "'x'*80 00*3". A record is zero-padded to 128.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/step.h"
#include "support/screen_session.h"

namespace quillet::testing {

std::string bytes_of(std::string_view notation);
// A 128-byte record from the notation.
std::string note_record(std::string_view notation);
// Bytes in the notation, as hex units.
std::string hex_notation(std::string_view bytes);
// The records of a new chain from `first_block` on that holds `stream`,
// 254 bytes a block, as the engine lays out a first note.
std::map<std::uint32_t, std::string> laid_out(std::uint32_t first_block, std::string_view stream);

// The 92 bytes of the individual with `rin` as the fixture writes them:
// a pattern that differs from RIN to RIN, with `notes_ref` at 90-91.
std::string individual_bytes(int rin, std::uint16_t notes_ref);

// One engine test's world: a fresh session in a fresh directory, with the
// database and text that the test writes there. A table of cases builds
// one for each case.
class EngineRun {
 public:
  EngineRun();
  EngineRun(const EngineRun&) = delete;
  EngineRun& operator=(const EngineRun&) = delete;

  // INDIV2.DAT: a header and one record per entry, RIN 1 first.
  void individuals(const std::vector<std::uint16_t>& notes_refs);
  // NOTES2.DAT: a header whose characters 2-11 hold `last_block_field`
  // (blank padded) and whose other bytes are a pattern, record 2 a
  // pattern, and `records` by record number (records between are zero).
  void notes(std::string_view last_block_field,
             const std::map<std::uint32_t, std::string>& records);
  void text(std::string_view bytes);

  // Runs the engine once for `rin` and returns the step it hands over to.
  state::Step append(notes::Rin rin, notes::Target kind = notes::Target::none);

  std::string indiv_file() const;
  std::string notes_file() const;
  // The notes file as it was before the append, with `records` replaced
  // and, when given, the header's characters 2-11 replaced by `field`.
  std::string notes_with(const std::map<std::uint32_t, std::string>& records,
                         const std::optional<std::string>& field = std::nullopt) const;
  std::string indiv_with_ref(int rin, std::uint16_t notes_ref) const;

  ScreenSession ss;
  std::string notes_before;
  std::string indiv_before;
};

class EngineFixture : public ::testing::Test, public EngineRun {};

}  // namespace quillet::testing
