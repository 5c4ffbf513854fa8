// Writers of the patch formats that the archive library applies: the bsdiff difference ("BSDIFF40",
// uncompressed blocks, 32-bit sign-and-magnitude numbers) and the chunked "PTCH" file that carries
// it as a "BSDP" transform beside the source and target MD5. The library reads patches only; the
// demo needs to make one, so the writing lives with the demo's tools.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace DemoTools {

using Bytes = std::vector<uint8_t>;

// A naive difference: one control entry whose add run covers the common length (diff bytes
// target[i] - source[i]) and whose copy run takes the rest of the target as extra bytes. An empty
// target has no control entry. False, with a reason, when a size does not fit the format's numbers.
bool WriteBsdiff40(const uint8_t* source, size_t sourceSize, const uint8_t* target, size_t targetSize, Bytes* out,
                   std::string* error);

// "PTCH" header, "MD5_" chunk (source MD5, target MD5), "XFRM" chunk of type "BSDP" with the
// difference above.
bool WriteBsdpPatch(const uint8_t* source, size_t sourceSize, const uint8_t* target, size_t targetSize, Bytes* out,
                    std::string* error);

}  // namespace DemoTools
