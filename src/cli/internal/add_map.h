// The individuals and texts of `quillet add --map FILE`, read and checked
// whole before anything is written: the map itself (text_map.h), every
// RIN against the database, and every text (it opens, is not empty, holds
// text). Every problem is told with its line in the map.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_io.h"
#include "run/map_texts.h"
#include "text/text_decoder.h"

namespace quillet::cli {

struct MapTargets {
  std::vector<std::uint32_t> rins;             // in the map's order
  std::vector<std::string> texts;              // the text of rins[i]: the host path it was found at
  std::vector<std::string> written;            // the text of rins[i] as the map names it
  std::shared_ptr<run::CheckedTexts> checked;  // the texts as read (map_texts.h)
};

// Reads the map at `map_path` for a database of `count` individuals in
// `dir`, each text in `encoding`; nothing when anything is wrong, each problem told on `io.err` as
// a message of the command `word`.
std::optional<MapTargets> read_map_targets(CommandIo& io, std::string_view word,
                                           const std::string& map_path, std::uint32_t count,
                                           const std::string& dir, text::TextEncoding encoding);

}  // namespace quillet::cli
