// The DCL implode decoder: hand-built streams, streams from a test encoder of the fixed codes
// (checked against libdynamite, the test oracle), and every error result.
#include <Corvanta/Archive/SComp.h>
#include <gtest/gtest.h>

#include "DclEncoder.h"

extern "C" {
#include <libdynamite.h>
}

using namespace ArchiveTest;

namespace {

struct Decoded {
  int result;
  Bytes out;
};

Decoded Explode(const Bytes& stream, size_t capacity = SIZE_MAX) {
  struct Io {
    const Bytes* in;
    bool given;
    Bytes out;
    size_t capacity;
  } io{&stream, false, {}, capacity};
  auto read = [](void* argument, const uint8_t** bytes) -> size_t {
    auto* state = static_cast<Io*>(argument);
    if (state->given) return 0;
    state->given = true;
    *bytes = state->in->data();
    return state->in->size();
  };
  auto write = [](void* argument, const uint8_t* bytes, size_t count) -> int {
    auto* state = static_cast<Io*>(argument);
    if (state->out.size() + count > state->capacity) return 1;
    state->out.insert(state->out.end(), bytes, bytes + count);
    return 0;
  };
  int result = System_SComp::DclExplode(read, &io, write, &io);
  return {result, io.out};
}

TEST(DclExplode, HandBuiltStream) {
  // Binary literals, 1024-byte dictionary: 'a', 'b', then a match of length 3 at distance 2.
  BitWriter w;
  w.Put(0, 8);
  w.Put(4, 8);
  w.Put(0, 1);
  w.Put('a', 8);
  w.Put(0, 1);
  w.Put('b', 8);
  w.Put(1, 1);
  w.Put(0b11, 2);  // length symbol 0 (length 3): code 00, sent inverted
  w.Put(0b11, 2);  // distance symbol 0: code 00, sent inverted
  w.Put(1, 4);     // low 4 bits of distance - 1
  w.Put(1, 1);
  w.Put(0, 7);     // length symbol 15 (code 1111111 inverted)
  w.Put(255, 8);   // 264 + 255 = 519: end of stream
  Bytes stream = w.Finish();
  Decoded decoded = Explode(stream);
  EXPECT_EQ(decoded.result, 0);
  EXPECT_EQ(std::string(decoded.out.begin(), decoded.out.end()), "ababa");

  Bytes out(5);
  size_t size = out.size();
  ASSERT_TRUE(System_SComp::DclDecompress(out.data(), &size, stream.data(), stream.size()));
  EXPECT_EQ(size, 5u);
  size = 4;
  EXPECT_FALSE(System_SComp::DclDecompress(out.data(), &size, stream.data(), stream.size())) << "output past the capacity";
}

TEST(DclExplode, LengthTwoUsesTwoLowBits) {
  BitWriter w;
  w.Put(0, 8);
  w.Put(6, 8);
  for (char c : std::string("xyz")) {
    w.Put(0, 1);
    w.Put(static_cast<uint8_t>(c), 8);
  }
  w.Put(1, 1);
  w.Put(0b101, 3);  // length symbol 1 (length 2): code 010, sent inverted as 1, 0, 1
  w.Put(0b11, 2);   // distance symbol 0
  w.Put(2, 2);      // distance 3
  w.Put(1, 1);
  w.Put(0, 7);
  w.Put(255, 8);
  Decoded decoded = Explode(w.Finish());
  EXPECT_EQ(decoded.result, 0);
  EXPECT_EQ(std::string(decoded.out.begin(), decoded.out.end()), "xyzxy");
}

TEST(DclExplode, RandomStreamsOfEveryModeAndDictionary) {
  for (int mode : {0, 1}) {
    for (int k : {4, 5, 6}) {
      DclStream stream = RandomStream(mode, k, 20000, static_cast<uint32_t>(mode * 10 + k));
      Bytes bytes = stream.End();
      Decoded decoded = Explode(bytes);
      ASSERT_EQ(decoded.result, 0) << mode << " " << k;
      EXPECT_EQ(decoded.out, stream.output()) << mode << " " << k;

      // As a block of the front end.
      Bytes block = {0x08};
      block.insert(block.end(), bytes.begin(), bytes.end());
      Bytes out(stream.output().size());
      size_t size = out.size();
      ASSERT_TRUE(System_SComp::Decompress(out.data(), &size, block.data(), block.size()));
      EXPECT_EQ(size, out.size());
      EXPECT_EQ(out, stream.output());
    }
  }
}

// An independent decoder of the format agrees with the length and distance codes of our test
// encoder and with our decoder. libdynamite reads binary-literal streams only.
TEST(DclExplode, AgreesWithLibdynamite) {
  for (int mode : {0}) {
    for (int k : {4, 5, 6}) {
      DclStream stream = RandomStream(mode, k, 30000, static_cast<uint32_t>(100 + mode * 10 + k));
      Bytes bytes = stream.End();
      struct Cookie {
        const Bytes* in;
        size_t at;
        Bytes out;
      } cookie{&bytes, 0, {}};
      auto reader = [](void* buffer, size_t size, void* argument) -> size_t {
        auto* c = static_cast<Cookie*>(argument);
        size_t n = std::min(size, c->in->size() - c->at);
        std::memcpy(buffer, c->in->data() + c->at, n);
        c->at += n;
        return n;
      };
      auto writer = [](void* buffer, size_t size, void* argument) -> size_t {
        auto* c = static_cast<Cookie*>(argument);
        auto* p = static_cast<uint8_t*>(buffer);
        c->out.insert(c->out.end(), p, p + size);
        return size;
      };
      ASSERT_EQ(DYNAMITE_SUCCESS, dynamite_explode(reader, writer, &cookie)) << mode << " " << k;
      EXPECT_EQ(cookie.out, stream.output()) << mode << " " << k;
      EXPECT_EQ(Explode(bytes).out, cookie.out);
    }
  }
}

TEST(DclExplode, LiteralCodeShape) {
  // The literal code is complete and the blank, the commonest byte of text, has the one 4-bit code.
  const auto& code = System_SComp::Dcl::kLiteralCode;
  double kraft = 0;
  int shortest = 99;
  for (int s = 0; s < 256; ++s) {
    kraft += 1.0 / double(1u << code.length[s]);
    shortest = std::min<int>(shortest, code.length[s]);
  }
  EXPECT_DOUBLE_EQ(kraft, 1.0);
  EXPECT_EQ(shortest, 4);
  EXPECT_EQ(code.length[size_t(' ')], 4);
  EXPECT_EQ(code.count[4], 1);
  // So an ASCII stream starting with a blank sends 1111 (code 0000 inverted).
  BitWriter w;
  w.Put(1, 8);
  w.Put(4, 8);
  w.Put(0, 1);
  w.Put(0b1111, 4);
  w.Put(1, 1);
  w.Put(0, 7);
  w.Put(255, 8);
  Decoded decoded = Explode(w.Finish());
  EXPECT_EQ(decoded.result, 0);
  EXPECT_EQ(decoded.out, Bytes{' '});
}

TEST(DclExplode, ErrorResults) {
  EXPECT_EQ(Explode({2, 4, 0, 0}).result, -1);
  EXPECT_EQ(Explode({0, 7, 0, 0}).result, -2);
  EXPECT_EQ(Explode({1, 3, 0, 0}).result, -2);

  // A match before any data.
  BitWriter w;
  w.Put(0, 8);
  w.Put(4, 8);
  w.Put(1, 1);
  w.Put(0b11, 2);
  w.Put(0b11, 2);
  w.Put(0, 4);
  w.Put(0, 16);
  EXPECT_EQ(Explode(w.Finish()).result, -3);

  // Running out of input at every point of a valid stream.
  Bytes whole = RandomStream(1, 5, 3000, 7).End();
  for (size_t keep = 0; keep < whole.size(); keep += 1 + keep / 8) {
    Bytes cut(whole.begin(), whole.begin() + keep);
    EXPECT_EQ(Explode(cut).result, 2) << keep;
  }
  EXPECT_EQ(Explode(whole).result, 0);
}

TEST(DclExplode, DistanceBeforeTheStartOnlyInTheFirstWindow) {
  // 4096 literals fill the first window; then a match reaching 4000 back from position 10 of
  // the second window is valid.
  DclStream stream(0, 6);
  for (int i = 0; i < 4106; ++i) stream.Literal(static_cast<uint8_t>(i * 7));
  stream.Match(20, 4000);
  Bytes bytes = stream.End();
  Decoded decoded = Explode(bytes);
  ASSERT_EQ(decoded.result, 0);
  EXPECT_EQ(decoded.out, stream.output());

  // In the first window the same distance is refused.
  DclStream early(0, 6);
  for (int i = 0; i < 100; ++i) early.Literal(1);
  BitWriter w;  // rebuild: 100 literals and a far match
  w.Put(0, 8);
  w.Put(6, 8);
  for (int i = 0; i < 100; ++i) {
    w.Put(0, 1);
    w.Put(1, 8);
  }
  w.Put(1, 1);
  w.Put(0b11, 2);  // length 3
  w.Put(0b11, 2);  // distance symbol 0
  w.Put(63, 6);    // distance 64: fine
  w.Put(1, 1);
  w.Put(0b11, 2);
  w.Put(0, 4);     // distance symbol with code 1111 (inverted 0000): symbol 2
  w.Put(0, 6);     // distance 2 * 64 + 1 = 129 > 103
  EXPECT_EQ(Explode(w.Finish()).result, -3);
}

TEST(DclExplode, WriteRefusalGivesOne) {
  DclStream stream = RandomStream(0, 6, 10000, 3);
  Bytes bytes = stream.End();
  EXPECT_EQ(Explode(bytes, 5000).result, 1);   // refused at a full window
  EXPECT_EQ(Explode(bytes, 9999).result, 1);   // refused at the final flush
  EXPECT_EQ(Explode(bytes, stream.output().size()).result, 0);
  Bytes out(9999);
  size_t size = out.size();
  EXPECT_FALSE(System_SComp::DclDecompress(out.data(), &size, bytes.data(), bytes.size()));
  EXPECT_LE(size, 9999u);
}

}  // namespace
