// The single coder stages on outside payloads (what follows the method byte). Input: a selector
// byte (sparse, DCL, zlib, bzip2, LZMA), the output capacity (24-bit little-endian, at most 1 MiB),
// then the payload.
#include <Corvanta/Archive/SComp.h>

#include "FuzzInput.h"

using namespace CorvantaFuzz;

namespace {

using Decoder = bool (*)(uint8_t* out, size_t* size, const uint8_t* in, size_t inSize);
constexpr Decoder kDecoders[] = {System_SComp::SparseDecompress, System_SComp::DclDecompress,
                                 System_SComp::ZlibDecompress, System_SComp::Bzip2Decompress,
                                 System_SComp::LzmaMemoryDecompress};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input(data, size);
  Decoder decoder = kDecoders[input.Number(1) % std::size(kDecoders)];
  size_t capacity = OutputSizeField(input.Number(3));
  size_t payloadSize = input.Left();
  const uint8_t* payload = input.Take(&payloadSize);

  std::unique_ptr<uint8_t[]> in = Exact(payloadSize, payload);
  std::unique_ptr<uint8_t[]> out = Exact(capacity);
  size_t produced = capacity;
  bool ok = decoder(out.get(), &produced, in.get(), payloadSize);
  if (ok && produced > capacity) Broken("decoder claims more than its capacity");
  return 0;
}
