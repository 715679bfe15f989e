// The note file check on a notes file of 65,535 blocks, the most a notes
// pointer can reach: once on notes that are already clean (the usual case,
// a read pass that writes nothing) and once on notes where every block has
// text behind its end marker.
#include <benchmark/benchmark.h>

#include <string>

#include "flow/flow_steps.h"
#include "support/screen_session.h"
#include "support/temp_dir.h"

namespace {

using quillet::testing::ScreenSession;

constexpr int kBlocks = 65535;
constexpr std::size_t kRecord = 128;

// Header and block 0, then every block holding one line "AB" with its end
// marker; `dirty` leaves text behind the marker and in the second half.
std::string notes_file(bool dirty) {
  std::string f(2 * kRecord, '\0');
  f.replace(1, 5, "65535");
  std::string first(kRecord, dirty ? 'x' : '\0');
  first.replace(0, 8,
                std::string("\0\0\x01"
                            "AB\0\0\0",
                            8));
  const std::string second(kRecord, dirty ? 'y' : '\0');
  f.reserve(f.size() + 2 * kRecord * kBlocks);
  for (int b = 1; b <= kBlocks; ++b) f += first + second;
  return f;
}

void BM_CheckCleanNotes(benchmark::State& state) {
  ScreenSession t;
  t.write("NOTES2.DAT", notes_file(false));
  for (auto _ : state) quillet::flow::check_notes_file(t.session);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * kRecord *
                          (kBlocks + 1));
}
BENCHMARK(BM_CheckCleanNotes)->Unit(benchmark::kMillisecond);

void BM_CheckDirtyNotes(benchmark::State& state) {
  ScreenSession t;
  const std::string dirty = notes_file(true);
  for (auto _ : state) {
    state.PauseTiming();
    t.write("NOTES2.DAT", dirty);
    state.ResumeTiming();
    quillet::flow::check_notes_file(t.session);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * kRecord *
                          (kBlocks + 1));
}
BENCHMARK(BM_CheckDirtyNotes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
