// The words that open and seal a run record, shared by its writer
// (run_record.cpp) and its reader (run_record_reader.cpp), so that the two
// can never name them differently.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillet::backup {

inline constexpr std::string_view kTitle = "quillet run record";
inline constexpr std::string_view kOwnTextsTitle = "quillet run record of own texts";
// A part's seal: "sum: " and the first kSumDigits hex digits of the
// SHA-256 of the part's lines before it.
inline constexpr std::string_view kSum = "sum: ";
inline constexpr std::size_t kSumDigits = 32;

}  // namespace quillet::backup
