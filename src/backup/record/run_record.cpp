// The run record's text: each part is a few lines and a digest of them,
// so that a part a crash cut short, or left with a hole of a write it
// lost, is told from a whole one. It is read by run_record_reader.cpp.
#include "backup/record/run_record.h"

#include <string_view>
#include <utility>

#include "backup/record/internal/one_line.h"
#include "backup/record/internal/run_record_format.h"
#include "backup/sha256.h"

namespace quillet::backup {
namespace {

std::string digest_of(std::string_view text) {
  return to_hex(sha256({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}))
      .substr(0, kSumDigits);
}

std::string sealed(std::string part) {
  // Taken before the seal's own line goes in, so the digest covers just the lines above it.
  const std::string sum = digest_of(part);
  part += std::string(kSum) + sum + "\n";
  return part;
}

// Appends the bytes in hex to `to`.
void append_hex(std::string& to, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const std::size_t at = to.size();
  to.resize(at + bytes.size() * 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Unsigned, because a char of 128 or more may be negative and would index outside kDigits. 'A'
    // (0x41) gives '4' and '1'.
    const auto b = static_cast<unsigned char>(bytes[i]);
    to[at + 2 * i] = kDigits[b >> 4];
    to[at + 2 * i + 1] = kDigits[b & 15];
  }
}

std::string hex_of(std::string_view bytes) {
  std::string s;
  append_hex(s, bytes);
  return s;
}

// The RINs as ranges that run upwards: "1-4 7 7 9".
std::string format_rins(const std::vector<std::uint32_t>& rins) {
  std::string s;
  for (std::size_t i = 0; i < rins.size();) {
    std::size_t j = i;
    while (j + 1 < rins.size() && rins[j + 1] == rins[j] + 1) ++j;
    if (!s.empty()) s += ' ';
    s += std::to_string(rins[i]);
    if (j > i) s += "-" + std::to_string(rins[j]);
    // An equal or lower RIN ends the range, so order and repeats survive: 5 4 4 is written as "5 4
    // 4", not sorted or merged.
    i = j + 1;
  }
  return s;
}

// In hexadecimal a line may hold any byte, a line break included, without ending the record's line
// early. A text without lines leaves just its limit.
void format_text(std::string& part, const std::vector<std::string>& lines, bool past_limit) {
  for (const std::string& line : lines) {
    part += "line: ";
    append_hex(part, line);
    part += '\n';
  }
  part += std::string("limit: ") + (past_limit ? "yes" : "no") + "\n";
}

std::string start_head(bool own, const std::string& run) {
  return std::string(own ? kOwnTextsTitle : kTitle) + "\n" + "run: " + one_line(run) + "\n";
}

std::string rins_line(const std::vector<std::uint32_t>& rins) {
  return "rins: " + format_rins(rins) + "\n";
}

std::string texts_line(const std::vector<std::uint32_t>& text_of) {
  std::string line = "texts:";
  for (const std::uint32_t t : text_of) line += " " + std::to_string(t);
  return line + "\n";
}

std::string text_lines(const RecordedText& t) {
  std::string part = "text:\n";
  format_text(part, t.lines, t.past_limit);
  return part;
}

}  // namespace

std::string format_start(const RunStart& s) {
  const bool own = s.own_texts();
  std::string part = start_head(own, s.run);
  if (!own) format_text(part, s.lines, s.past_limit);
  // The texts go out as they stand in s.texts, since text_of names them by that place. The order
  // of parts here must stay that of OwnTextsStart.
  for (std::size_t i = 0; own && i < s.texts.size(); ++i) part += text_lines(s.texts[i]);
  part += rins_line(s.rins);
  if (own) part += texts_line(s.text_of);
  return sealed(std::move(part));
}

// The head waits in pending_ like all that follows, so that it counts in the offsets and in the
// seal.
OwnTextsStart::OwnTextsStart(const std::string& run) : pending_(start_head(true, run)) {}

void OwnTextsStart::add(const RecordedText& t) {
  // The text's own lines tell it from any other, line breaks and limit
  // included, so their digest is the text's.
  std::string lines = text_lines(t);
  const Digest d = sha256({reinterpret_cast<const std::uint8_t*>(lines.data()), lines.size()});
  // A new text's place is the number of texts seen before it, and a known one keeps its own: texts
  // A, B, A give 0 1 0, with A and B written once.
  const auto [at, added] = seen_.try_emplace(d, static_cast<std::uint32_t>(seen_.size()));
  if (added) {
    // Its lines begin after its title line.
    text_at_.push_back(taken_ + pending_.size() + std::string_view("text:\n").size());
    // Only after text_at_ has its offset, which is counted from the end of pending_ before this
    // text. For a run "X" the head is 39 bytes, so the first text's lines begin at 45.
    pending_ += lines;
  }
  text_of_.push_back(at->second);
}

std::string OwnTextsStart::take() {
  // Each byte enters the sum once, as it goes out, and moves from pending_ to taken_, so their
  // total, which the offsets in add() rest on, stays right.
  sum_.update({reinterpret_cast<const std::uint8_t*>(pending_.data()), pending_.size()});
  taken_ += pending_.size();
  return std::exchange(pending_, std::string());
}

std::string OwnTextsStart::finish(const std::vector<std::uint32_t>& rins) {
  // These lines go through take() so that the seal covers them too. The seal's line is added to
  // what take() returned, and so is not part of its own digest.
  pending_ += rins_line(rins) + texts_line(text_of_);
  std::string rest = take();
  rest += std::string(kSum) + to_hex(sum_.finish()).substr(0, kSumDigits) + "\n";
  return rest;
}

std::string format_group(const RecordedGroup& g) { return format_group(g, g.number); }

// `number` decides what is written, not g.number. 0 leaves the number out, as in a record of an
// older version.
std::string format_group(const RecordedGroup& g, std::uint32_t number) {
  const std::string_view header(reinterpret_cast<const char*>(g.header_before.data()),
                                g.header_before.size());
  std::string part = "group: " + (number ? std::to_string(number) + " " : "") + hex_of(header) +
                     " " + std::to_string(g.next_free_before) + " " +
                     std::to_string(g.length_before) + "\n";
  for (const RecordedTurn& t : g.turns) {
    part += "turn: " + std::to_string(t.position) + " " + std::to_string(t.rin) + " " +
            std::to_string(t.next_free_before) + " " + std::to_string(t.next_free_after) + " ";
    const RecordedLink& l = t.link;
    if (l.kind == RecordedLink::Kind::notes_pointer) {
      part += "pointer " + std::to_string(l.record) + " " + l.before + " " + l.after + "\n";
      // A pointer's line ends here: count and others belong to a chain alone.
      continue;
    }
    part += "chain " + std::to_string(l.record) + " " + std::to_string(l.count) + " " + l.before +
            " " + l.after + " ";
    // "-" keeps the last field from being empty. Others 13 and 20 are written as "13,20".
    if (l.others.empty()) part += "-";
    for (std::size_t i = 0; i < l.others.size(); ++i) {
      part += (i ? "," : "") + std::to_string(l.others[i]);
    }
    part += "\n";
  }
  return sealed(std::move(part));
}

// stopped_at counts only for a stop, and any end but finished is written as one.
std::string format_end(RunEnd end, std::uint32_t stopped_at) {
  if (end == RunEnd::finished) return sealed("finished\n");
  return sealed("stopped: " + std::to_string(stopped_at) + "\n");
}

// The count of groups comes last: a stop before position 3 after 2 groups gives "stopped: 3 2".
std::string format_end(RunEnd end, std::uint32_t stopped_at, std::uint32_t groups) {
  if (end == RunEnd::finished) return sealed("finished: " + std::to_string(groups) + "\n");
  return sealed("stopped: " + std::to_string(stopped_at) + " " + std::to_string(groups) + "\n");
}

// Cut to kSumDigits like a seal, so digests compare equal only with others made here.
std::string link_digest(const std::vector<std::uint8_t>& bytes) {
  return digest_of({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

}  // namespace quillet::backup
