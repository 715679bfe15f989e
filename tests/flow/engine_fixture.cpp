// The engine test vocabulary: the record notation, the byte patterns of
// individuals and headers, and whole-file expectations.
#include "flow/engine_fixture.h"

#include <stdexcept>

#include "flow/flow_steps.h"
#include "support/temp_dir.h"

namespace quillet::testing {
namespace {

// Builds the note engine's input files from compact notation and works out the whole files
// expected afterwards. individuals() and notes() write a file and keep its bytes in indiv_before
// and notes_before, and append() runs the engine once on the session's state. indiv_with_ref() and
// notes_with() patch copies of the kept bytes, to compare with what indiv_file() and notes_file()
// read back. The writers must therefore run before an expectation is built.
constexpr std::size_t kRecord = 128;
constexpr std::size_t kIndividual = 92;

}  // namespace

// Reads one unit at a time and appends it as often as its count says: "'AB'*2 00" gives 41 42 41
// 42 00. A quoted text can't hold a quote itself.
std::string bytes_of(std::string_view n) {
  std::string out;
  std::size_t i = 0;
  while (i < n.size()) {
    if (n[i] == ' ') {
      ++i;
      continue;
    }
    std::string unit;
    if (n[i] == '\'') {
      const std::size_t end = n.find('\'', i + 1);
      if (end == std::string_view::npos) throw std::invalid_argument("unclosed quote");
      unit = std::string(n.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      unit.push_back(static_cast<char>(std::stoi(std::string(n.substr(i, 2)), nullptr, 16)));
      i += 2;
    }
    std::size_t repeat = 1;
    if (i < n.size() && n[i] == '*') {
      std::size_t used = 0;
      repeat = std::stoul(std::string(n.substr(i + 1)), &used);
      // used is the length of the count after the star, so i lands just past it.
      i += 1 + used;
    }
    for (std::size_t k = 0; k < repeat; ++k) out += unit;
  }
  return out;
}

std::string note_record(std::string_view notation) {
  std::string r = bytes_of(notation);
  // Without this check the resize below would silently cut a record that is too long.
  if (r.size() > kRecord) throw std::invalid_argument("record longer than 128 bytes");
  r.resize(kRecord, '\0');
  return r;
}

std::string hex_notation(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    // char may be signed; without the cast a byte from 0x80 up could give a negative index.
    const auto b = static_cast<unsigned char>(c);
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Block b fills records 2b+1 and 2b+2: a two-byte link and 126 bytes, then 128 more. 300 bytes
// from block 2 on put 254 in records 5 and 6 with link 3, and 46 in record 7 with link 0; record 8
// is empty.
std::map<std::uint32_t, std::string> laid_out(std::uint32_t first_block, std::string_view stream) {
  std::map<std::uint32_t, std::string> records;
  std::uint32_t block = first_block;
  std::size_t at = 0;
  // The test comes last so that an empty stream still yields one block.
  do {
    const std::string_view piece = stream.substr(at, 254);
    at += piece.size();
    const std::uint32_t next = at < stream.size() ? block + 1 : 0;
    std::string first{static_cast<char>(next & 0xff), static_cast<char>(next >> 8)};
    first += piece.substr(0, 126);
    records[2 * block + 1] = hex_notation(first);
    records[2 * block + 2] = hex_notation(piece.size() > 126 ? piece.substr(126) : "");
    ++block;
  } while (at < stream.size());
  return records;
}

std::string individual_bytes(int rin, std::uint16_t notes_ref) {
  std::string r(kIndividual, '\0');
  for (std::size_t i = 0; i < kIndividual; ++i) {
    r[i] = static_cast<char>((rin * 31 + static_cast<int>(i) * 7 + 1) & 0xff);
  }
  r[90] = static_cast<char>(notes_ref & 0xff);
  r[91] = static_cast<char>(notes_ref >> 8);
  return r;
}

EngineRun::EngineRun() {
  auto& st = ss.state();
  st.db.data_dir = "";
  st.db.indiv = "indiv2.dat";
  st.db.names = "name2.dat";
  st.db.marriages = "marr2.dat";
  st.text_name = "TEXT.TXT";
  st.text_path = "text.txt";
  text("");
}

void EngineRun::individuals(const std::vector<std::uint16_t>& refs) {
  // The header takes the place of RIN 0, so RIN n starts at n * 92.
  std::string f(kIndividual, '\x5a');
  for (std::size_t i = 0; i < refs.size(); ++i) {
    f += individual_bytes(static_cast<int>(i) + 1, refs[i]);
  }
  ss.write("INDIV2.DAT", f);
  indiv_before = f;
}

void EngineRun::notes(std::string_view field, const std::map<std::uint32_t, std::string>& records) {
  std::string header(kRecord, '\0');
  // Runs from 0x80 to 0xFF without a repeat, so a shifted header byte shows.
  for (std::size_t i = 0; i < kRecord; ++i) header[i] = static_cast<char>(0x80 + i);
  std::string padded(field);
  // Pads or cuts to ten, which keeps the header at 128 bytes.
  padded.resize(10, ' ');
  header.replace(1, 10, padded);
  std::string f = header + std::string(kRecord, '\x77');
  for (const auto& [record, notation] : records) {
    // Records count from 1: record 3 starts at byte 256.
    const std::size_t at = (record - 1) * kRecord;
    if (f.size() < at + kRecord) f.resize(at + kRecord, '\0');
    f.replace(at, kRecord, note_record(notation));
  }
  ss.write("NOTES2.DAT", f);
  notes_before = f;
}

void EngineRun::text(std::string_view bytes) { ss.write("TEXT.TXT", bytes); }

state::Step EngineRun::append(notes::Rin rin, notes::Target kind) {
  ss.state().current_rin = rin;
  ss.state().target = kind;
  ss.session.running = state::Step::append_notes;
  return flow::append_notes(ss.session);
}

std::string EngineRun::indiv_file() const { return read_file(ss.file("INDIV2.DAT")); }
std::string EngineRun::notes_file() const { return read_file(ss.file("NOTES2.DAT")); }

std::string EngineRun::notes_with(const std::map<std::uint32_t, std::string>& records,
                                  const std::optional<std::string>& field) const {
  std::string f = notes_before;
  if (field) {
    std::string padded = *field;
    padded.resize(10, ' ');
    f.replace(1, 10, padded);
  }
  for (const auto& [record, notation] : records) {
    const std::size_t at = (record - 1) * kRecord;
    if (f.size() < at + kRecord) f.resize(at + kRecord, '\0');
    f.replace(at, kRecord, note_record(notation));
  }
  return f;
}

// Only bytes 90-91 can differ from the record individuals() wrote for this RIN.
std::string EngineRun::indiv_with_ref(int rin, std::uint16_t notes_ref) const {
  std::string f = indiv_before;
  f.replace(static_cast<std::size_t>(rin) * kIndividual, kIndividual,
            individual_bytes(rin, notes_ref));
  return f;
}

}  // namespace quillet::testing
