// What a run is about: the individual by its RIN (record number minus
// one in INDIV2.DAT) and which individuals the run takes.
#pragma once

#include <cstdint>

namespace quillet::notes {

// A RIN as the database numbers individuals: 1 is the first individual;
// 0 names nobody.
using Rin = std::uint32_t;

// Which individuals a run takes: one, the RINs of a list, or every one.
// The screens' REPEAT.$$$ carries it as "S", "G" or "A" (see
// flow/repeat_file.h); nothing else spells it.
enum class Target { none, single, group, all };

inline bool multi_rin(Target t) { return t == Target::group || t == Target::all; }

// The record of INDIV2.DAT that holds `rin`; the largest RIN names the
// largest record number, which no file reaches.
inline std::uint32_t rin_record(Rin rin) { return rin < UINT32_MAX ? rin + 1 : UINT32_MAX; }

}  // namespace quillet::notes
