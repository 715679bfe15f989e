// The note engine for one individual: the planning of an append in memory
// alone, and the whole step (chain walk, text reading, planning and the
// synced commit) on a database of the fixture builder in a temporary
// directory, restored before each run.
#include <benchmark/benchmark.h>

#include <string>

#include "console/console.h"
#include "console/memory_terminal.h"
#include "flow/flow_steps.h"
#include "notes/append_plan.h"
#include "os/file_system.h"
#include "state/step.h"
#include "support/paf_fixture.h"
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

// kIndividuals individuals, each with notes of about `chain_blocks`
// blocks (lines of 100 characters), written by the fixture builder.
void write_database(const std::string& dir, int chain_blocks) {
  testing::PafFixture db;
  const testing::Lines notes(static_cast<std::size_t>(chain_blocks) * 5 / 2, std::string(100, 'n'));
  for (int rin = 1; rin <= kIndividuals; ++rin) {
    db.individual("NAME" + std::to_string(rin % 50), "GIVEN").notes(notes);
  }
  db.write(dir);
}

void BM_PlanAppend(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  std::vector<std::string> text;
  for (int i = 0; i < lines; ++i) text.push_back(i % 10 == 9 ? "" : std::string(60, 'p'));
  notes::ChainEnd chain;
  notes::NoteRecord first{};
  first[2] = 1;
  for (std::size_t i = 3; i < first.size(); ++i) first[i] = 'n';
  chain.blocks.push_back({7, first});
  for (std::size_t i = 0; i < 64; ++i) chain.last_second[i] = 'n';
  notes::NoteRecord header{};
  header[1] = '9';
  for (auto _ : state) {
    notes::AppendPlanner planner(10, header, chain);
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
  write_database(dir.str(), chain_blocks);
  const std::string indiv = testing::read_file(dir.file("INDIV2.DAT"));
  const std::string notes = testing::read_file(dir.file("NOTES2.DAT"));
  testing::write_file(dir.file("TEXT.TXT"), text_of(lines));
  auto fs = os::make_posix_file_system(dir.str());
  console::MemoryTerminal term;
  console::Console con(term);
  state::Session s(con, *fs);
  s.st.db.indiv = "INDIV2.DAT";
  s.st.text_path = "TEXT.TXT";
  s.st.text_name = "TEXT.TXT";
  for (auto _ : state) {
    state.PauseTiming();
    testing::write_file(dir.file("INDIV2.DAT"), indiv);
    testing::write_file(dir.file("NOTES2.DAT"), notes);
    // Restoring the files leaves them dirty; flushing them here keeps that
    // out of the commit's syncs.
    for (const char* name : {"INDIV2.DAT", "NOTES2.DAT"}) {
      fs->open(name, os::OpenMode::read_write)->sync();
    }
    s.st.current_rin = kIndividuals / 2;
    state.ResumeTiming();
    benchmark::DoNotOptimize(flow::append_notes(s));
    s.files.close_all();
  }
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_AppendNotesStep)->Args({10, 1})->Args({704, 1})->Args({704, 30});

}  // namespace
}  // namespace quillet

BENCHMARK_MAIN();
