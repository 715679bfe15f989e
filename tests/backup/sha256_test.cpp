// SHA-256 against known vectors (the 56-byte one needs a padding block of
// its own), whole and fed in pieces of every size that crosses a 64-byte
// block.
#include "backup/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace quillet::backup {
namespace {

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct Vector {
  std::string message;
  const char* digest;
};

std::vector<Vector> vectors() {
  return {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
       "mnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
}

TEST(Sha256, KnownVectors) {
  for (const Vector& v : vectors()) {
    EXPECT_EQ(to_hex(sha256(bytes_of(v.message))), v.digest) << v.message.size() << " bytes";
  }
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  const std::string text = std::string(200, 'q') + "abc" + std::string(70, '\0');
  const std::string whole = to_hex(sha256(bytes_of(text)));
  for (std::size_t piece = 1; piece <= 130; ++piece) {
    Sha256 h;
    for (std::size_t at = 0; at < text.size(); at += piece) {
      h.update(bytes_of(text.substr(at, piece)));
    }
    EXPECT_EQ(to_hex(h.finish()), whole) << "pieces of " << piece;
  }
}

// Feeds `data` in pieces whose sizes cycle through awkward lengths, so that
// partial blocks are carried between calls and whole runs of blocks are
// handed over at once.
Digest digest_in_uneven_pieces(std::span<const std::uint8_t> data) {
  static constexpr std::size_t kPieces[] = {1, 63, 7, 64, 200, 0, 129, 3, 4096, 65, 31337};
  Sha256 h;
  std::size_t at = 0;
  for (std::size_t k = 0; at < data.size(); ++k) {
    const std::size_t n = std::min(kPieces[k % std::size(kPieces)], data.size() - at);
    h.update(data.subspan(at, n));
    at += n;
  }
  return h.finish();
}

TEST(Sha256, KnownVectorsInUnevenPieces) {
  for (const Vector& v : vectors()) {
    EXPECT_EQ(to_hex(digest_in_uneven_pieces(bytes_of(v.message))), v.digest)
        << v.message.size() << " bytes";
  }
}

// A Sha256 is a plain value (the run's record swaps a fresh one in for
// each line): a copy taken midway goes on from there apart from the original.
TEST(Sha256, ACopyGoesOnOnItsOwn) {
  Sha256 h;
  h.update(bytes_of("ab"));
  Sha256 copy = h;
  h.update(bytes_of("c"));
  copy.update(bytes_of("x"));
  EXPECT_EQ(to_hex(h.finish()), vectors()[1].digest);
  EXPECT_EQ(copy.finish(), sha256(bytes_of("abx")));
}

}  // namespace
}  // namespace quillet::backup
