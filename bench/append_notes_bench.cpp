// The note engine for one individual: the planning of an append in memory
// alone, and the whole step (chain walk, text reading, planning and the
// synced commit) on a generated database in a temporary directory.
#include <benchmark/benchmark.h>

#include <string>

#include "console/console.h"
#include "console/memory_terminal.h"
#include "flow/step.h"
#include "import/append_plan.h"
#include "import/import_steps.h"
#include "paf/file_system.h"
#include "support/temp_dir.h"

namespace quillet {
namespace {

constexpr int kIndividuals = 2000;

// A text of `lines` lines of 60 characters, an empty line every tenth.
std::string text_of(int lines) {
  std::string t;
  for (int i = 0; i < lines; ++i) {
    if (i % 10 == 9) {
      t += "\r\n";
    } else {
      t += std::string(60, static_cast<char>('a' + i % 26)) + "\r\n";
    }
  }
  return t;
}

// INDIV2.DAT with kIndividuals individuals, every one with a chain of
// `chain_blocks` blocks of full text, the last block's second half half
// full; NOTES2.DAT holds them all.
struct Database {
  std::string indiv;
  std::string notes;
};

Database database(int chain_blocks) {
  Database db;
  db.indiv.assign(92, ' ');
  const int blocks = kIndividuals * chain_blocks;
  db.notes.assign(256, '\0');
  const std::string last = std::to_string(blocks);
  db.notes.replace(1, 10, last + std::string(10 - last.size(), ' '));
  for (int rin = 1; rin <= kIndividuals; ++rin) {
    std::string r(92, 'x');
    const int first = (rin - 1) * chain_blocks + 1;
    r[90] = static_cast<char>(first & 0xff);
    r[91] = static_cast<char>(first >> 8);
    db.indiv += r;
    for (int k = 0; k < chain_blocks; ++k) {
      const int block = first + k;
      const int next = k + 1 < chain_blocks ? block + 1 : 0;
      std::string b(256, 'n');
      b[0] = static_cast<char>(next & 0xff);
      b[1] = static_cast<char>(next >> 8);
      b[2] = k == 0 ? '\x01' : 'n';
      if (next == 0) b.replace(192, 64, std::string(64, '\0'));
      db.notes += b;
    }
  }
  return db;
}

void BM_PlanAppend(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  std::vector<std::string> text;
  for (int i = 0; i < lines; ++i) text.push_back(i % 10 == 9 ? "" : std::string(60, 'p'));
  import::ChainEnd chain;
  import::NoteRecord first{};
  first[2] = 1;
  for (std::size_t i = 3; i < first.size(); ++i) first[i] = 'n';
  chain.blocks.push_back({7, first});
  for (std::size_t i = 0; i < 64; ++i) chain.last_second[i] = 'n';
  import::NoteRecord header{};
  header[1] = '9';
  for (auto _ : state) {
    import::AppendPlanner planner(header, 9, chain);
    for (const auto& line : text) planner.add_line(line);
    benchmark::DoNotOptimize(planner.finish());
  }
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_PlanAppend)->Arg(10)->Arg(704);

void BM_AppendNotesStep(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const int chain_blocks = static_cast<int>(state.range(1));
  testing::TempDir dir;
  const Database db = database(chain_blocks);
  testing::write_file(dir.file("TEXT.TXT"), text_of(lines));
  auto fs = paf::make_posix_file_system(dir.str());
  console::MemoryTerminal term;
  console::Console con(term);
  flow::Session s(con, *fs);
  s.st.indiv_path = "INDIV2.DAT";
  s.st.text_path = "TEXT.TXT";
  s.st.text_name = "TEXT.TXT";
  for (auto _ : state) {
    state.PauseTiming();
    testing::write_file(dir.file("INDIV2.DAT"), db.indiv);
    testing::write_file(dir.file("NOTES2.DAT"), db.notes);
    // Restoring the files leaves them dirty; flushing them here keeps that
    // out of the commit's syncs.
    for (const char* name : {"INDIV2.DAT", "NOTES2.DAT"}) {
      fs->open(name, paf::OpenMode::read_write)->sync();
    }
    s.st.current_rin = kIndividuals / 2;
    state.ResumeTiming();
    benchmark::DoNotOptimize(import::append_notes(s));
    s.files.close_all();
  }
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_AppendNotesStep)->Args({10, 1})->Args({704, 1})->Args({704, 30});

}  // namespace
}  // namespace quillet

BENCHMARK_MAIN();
