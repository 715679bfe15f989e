// SHA-256 of what a backup hashes: a 16 MiB NOTES2.DAT and a 2 MB
// INDIV2.DAT, each hashed in the pieces of 256 KiB that the copy reads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "backup/sha256.h"

namespace {

constexpr std::size_t kNotes = std::size_t{16} << 20;
constexpr std::size_t kIndividuals = 2'000'000;
constexpr std::size_t kPiece = std::size_t{256} << 10;

void BackupFiles(benchmark::State& state) {
  std::vector<std::uint8_t> bytes(kNotes);
  std::uint64_t x = 0x9e3779b97f4a7c15;  // xorshift64, a fixed stream
  for (std::uint8_t& b : bytes) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    b = static_cast<std::uint8_t>(x >> 56);
  }
  for (auto _ : state) {
    for (const std::size_t length : {kNotes, kIndividuals}) {
      quillet::backup::Sha256 hash;
      for (std::size_t at = 0; at < length; at += kPiece) {
        hash.update(std::span(bytes).subspan(at, std::min(kPiece, length - at)));
      }
      benchmark::DoNotOptimize(hash.finish());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(kNotes + kIndividuals));
}
BENCHMARK(BackupFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
