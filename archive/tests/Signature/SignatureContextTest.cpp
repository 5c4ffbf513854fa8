// The signature context keeps back exactly the last modulus length + 4 bytes fed, however the
// bytes arrive, and hashes all the others in order.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Corvanta/Crypto.h"
#include "IO/IOTestLayers.h"
#include "Signature/SignatureContext.h"

namespace {

using Corvanta::Varko::SignatureContext;

TEST(SignatureContext, HashesAllButTheTailInAnySplit) {
  constexpr uint32_t kModulusLength = 64;
  // 68 bytes here; the piece sizes and totals below sit just under, at and over this limit.
  constexpr size_t kTail = kModulusLength + 4;
  std::mt19937 random(9);
  struct Case {
    const char* name;
    size_t total;
    std::vector<size_t> pieces;  // repeated until the total is fed; empty: random sizes
  } cases[] = {
      {"at once", 1000, {1000}},
      {"byte by byte", 300, {1}},
      {"pieces one short of the tail", 1000, {kTail - 1}},
      {"pieces of the tail", 1000, {kTail}},
      {"pieces one over the tail", 1000, {kTail + 1}},
      {"a short piece after a long one", 1000, {500, 3}},
      {"random pieces", 5000, {}},
      {"less than the tail", 40, {7}},
      {"exactly the tail", kTail, {kTail}},
      {"nothing", 0, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = IOTest::Pattern(c.total, 3);
    SignatureContext context(kModulusLength);
    for (size_t at = 0, k = 0; at < c.total; ++k) {
      // Listed sizes are used in turn: {500, 3} feeds 500, 3 and then the 497 left of 1000. Random
      // sizes run from 0 to 199, so empty pieces occur too and must change nothing.
      size_t piece = c.pieces.empty() ? random() % 200 : c.pieces[k % c.pieces.size()];
      piece = std::min(piece, c.total - at);
      context.Feed(bytes.data() + at, piece);
      at += piece;
    }
    // Of 1000 bytes 932 are hashed. At 68 or fewer the expected digest is that of empty input; the
    // test of the total keeps the unsigned subtraction from wrapping, as 40 - 68 would.
    const size_t hashed = c.total > kTail ? c.total - kTail : 0;
    uint8_t expected[20], digest[20];
    Corvanta::Crypto::Sha1Digest(expected, bytes.data(), hashed);
    context.Digest(digest);
    EXPECT_EQ(std::vector<uint8_t>(digest, digest + 20), std::vector<uint8_t>(expected, expected + 20));
    EXPECT_EQ(context.TailFull(), c.total >= kTail);
    // The kept bytes are compared only once the tail is full; for shorter input just the digest
    // and TailFull are checked.
    if (context.TailFull()) {
      EXPECT_EQ(std::vector<uint8_t>(context.Tail(), context.Tail() + kTail),
                std::vector<uint8_t>(bytes.end() - kTail, bytes.end()));
    }
  }
}

}  // namespace
