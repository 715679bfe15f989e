// The search of the name tree of NAME2.DAT for one folded name word: the
// lookup's only way from a typed name to the name entry that individuals
// refer to.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "paf/individual_file.h"

namespace quillet::select {

// The root entry's own text is never read; the search takes this as its key.
inline constexpr std::string_view kRootKey = "NAME";

// Orders name texts byte by byte as unsigned codes; a text sorts before
// every longer text that it begins. Negative, zero or positive.
int compare_names(std::string_view a, std::string_view b);

// Walks the tree from the root (entry 1, record 2) for the entry whose
// trimmed and folded text equals `key` (already folded by the caller, used
// exactly as given, blanks included). Returns that entry's record number
// (entry + 1), or nothing when the key is not in the tree. The root itself
// is never a match.
//
// The tree is someone else's data: a link back to the root, or a walk that
// visits more entries than NAME2.DAT holds records, has met a cycle in the
// links and ends as not found, never as a hang.
std::optional<std::uint32_t> find_name_entry(paf::NameFile& names, std::string_view key);

}  // namespace quillet::select
