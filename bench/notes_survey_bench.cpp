// The notes survey on a database whose chains fill all 65,535 blocks a
// notes pointer can reach: 21,845 individuals with chains of three blocks
// each. One iteration opens both files, surveys them and closes them, as
// the choice of a database does.
#include <benchmark/benchmark.h>

#include <string>

#include "os/file_system.h"
#include "paf/individual_file.h"
#include "paf/notes_file.h"
#include "paf/notes_survey.h"
#include "support/paf_fixture.h"
#include "support/temp_dir.h"

namespace {

using namespace quillet;

void BM_SurveyFullNotes(benchmark::State& state) {
  testing::TempDir dir;
  testing::PafFixture db;
  const std::string three_blocks(600, 'n');
  for (int i = 0; i < 21845; ++i) db.individual("SMITH").notes({three_blocks});
  db.write(dir.str());
  const auto fs = os::make_posix_file_system();
  const std::string data_dir = dir.str() + "\\";
  for (auto _ : state) {
    paf::IndividualFile indiv = paf::open_individual_file(*fs, data_dir + "INDIV2.DAT");
    paf::NotesFile notes = paf::open_notes_file(*fs, data_dir + "NOTES2.DAT");
    const paf::NotesSurvey s = paf::survey_notes(indiv, notes);
    if (s.blocks_in_use != 65535 || !s.refused.empty()) state.SkipWithError("not as built");
    benchmark::DoNotOptimize(s.blocks_in_use);
    notes.records.close();
    indiv.records.close();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 256 * 65536);
}
BENCHMARK(BM_SurveyFullNotes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
