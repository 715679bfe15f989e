// Names and note lines of code page 437 folded as genealogists compare
// them: without regard to accents, and (search_key) to letter case. A
// German writes ü as ue where no ü can be typed, so each text has two
// folds: `plain`, where ü is u, and `spelled`, where ü is ue (ä ae, ö oe);
// two texts are alike when either fold of the one equals the same fold of
// the other (Müller is Muller and Mueller; Muller is not Mueller).
#pragma once

#include <string>
#include <string_view>

namespace quillet::search {

enum class Umlauts { plain, spelled };

// Every accented letter of code page 437 as its letter without the accent
// (é e, Ñ N, æ ae, ß ss), in its case; every other byte as it is.
std::string fold_accents(std::string_view cp437, Umlauts umlauts = Umlauts::plain);
// fold_accents with a-z as A-Z: the key two texts are compared by.
std::string search_key(std::string_view cp437, Umlauts umlauts = Umlauts::plain);
// search_key (`upper`) or fold_accents into `out`, which is emptied first
// and keeps its storage, for a caller folding many lines; returns whether
// the text held a letter whose two folds differ.
bool fold_into(std::string& out, std::string_view cp437, Umlauts umlauts, bool upper);

// True when the text holds a letter whose two folds differ (ä, ö, ü, Ä,
// Ö, Ü): only then is the spelled fold worth making.
bool has_umlaut(std::string_view cp437);

}  // namespace quillet::search
