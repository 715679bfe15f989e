// The PAF layer's scans on databases of the largest size the formats
// allow: the name search's walk over every individual record, and the
// chain walk over a notes file of up to 65,534 blocks.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "paf/individual_file.h"
#include "paf/note_block.h"
#include "paf/notes_file.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace {

using namespace quillet;

// One database per size, built on first use and kept for the whole run.
const testing::TempDir& individuals_database() {
  static const auto dir = [] {
    auto d = std::make_unique<testing::TempDir>();
    testing::PafFixture db;
    for (int i = 0; i < 65535; ++i) db.individual(i % 2 ? "SMITH" : "JONES", "John");
    db.write(d->str());
    return d;
  }();
  return *dir;
}

const testing::TempDir& chain_database(int blocks) {
  static std::map<int, std::unique_ptr<testing::TempDir>> dirs;
  auto& dir = dirs[blocks];
  if (!dir) {
    dir = std::make_unique<testing::TempDir>();
    testing::PafFixture db;
    // Each line of 252 characters fills one block exactly.
    db.individual("A").notes(
        testing::Lines(static_cast<std::size_t>(blocks), std::string(252, 'n')));
    db.write(dir->str());
  }
  return *dir;
}

void BM_NameScan(benchmark::State& state) {
  const auto& dir = individuals_database();
  auto fs = os::make_posix_file_system();
  for (auto _ : state) {
    paf::IndividualFile f = paf::open_individual_file(*fs, dir.str() + "/indiv2.dat");
    const auto count = static_cast<std::uint32_t>(paf::individual_count(f));
    unsigned matches = 0;
    for (std::uint32_t r = 2; r <= count + 1; ++r) {
      matches += paf::read_individual_at(f, r).record.surname_ref() == 1;
    }
    benchmark::DoNotOptimize(matches);
    state.SetItemsProcessed(state.items_processed() + count);
  }
}
BENCHMARK(BM_NameScan)->Unit(benchmark::kMillisecond);

void BM_ChainWalk(benchmark::State& state) {
  const auto& dir = chain_database(static_cast<int>(state.range(0)));
  auto fs = os::make_posix_file_system();
  for (auto _ : state) {
    paf::NotesFile f = paf::open_notes_file(*fs, dir.str() + "/notes2.dat");
    const paf::ChainWalk walk = paf::walk_chain(f, 1);
    benchmark::DoNotOptimize(walk.blocks.data());
    state.SetItemsProcessed(state.items_processed() +
                            static_cast<std::int64_t>(walk.blocks.size()));
  }
}
BENCHMARK(BM_ChainWalk)->Arg(1024)->Arg(16384)->Arg(65534)->Unit(benchmark::kMillisecond);

void BM_TrimAtEndMarker(benchmark::State& state) {
  paf::NoteRecord text;
  text.fill('t');
  text[126] = 0;  // two zeros at the end: searched to the last character, no marker
  text[127] = 0;
  for (auto _ : state) {
    paf::NoteRecord r = text;
    benchmark::DoNotOptimize(paf::trim_at_end_marker(r, paf::kFirstHalfTextStart));
    benchmark::DoNotOptimize(r.data());
  }
}
BENCHMARK(BM_TrimAtEndMarker);

}  // namespace

BENCHMARK_MAIN();
