// Writers of the patch formats that the archive library applies: the bsdiff difference ("BSDIFF40",
// uncompressed blocks, 32-bit sign-and-magnitude numbers) and the chunked "PTCH" file that carries
// it as a "BSDP", packed "BSD0" or whole-file "COPY" transform beside the source and target MD5.
// The library reads patches only; the demo's update and the tests' fixtures are made with these.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Corvanta::ArchiveTools {

using Bytes = std::vector<uint8_t>;

// A naive difference: one control entry whose add run covers the common length (diff bytes
// target[i] - source[i]) and whose copy run takes the rest of the target as extra bytes. An empty
// target has no control entry. False, with a reason, when a size does not fit the format's numbers.
bool WriteBsdiff40(const uint8_t* source, size_t sourceSize, const uint8_t* target, size_t targetSize, Bytes* out,
                   std::string* error);

// The run-length packing of "BSD0" data: the unpacked size, then runs of literal bytes (control
// byte 0x80 | count - 1) and of zeros (control byte count - 1), each of 1 to 128 bytes.
Bytes PackBsd0(const Bytes& data);

// "PTCH" header, "MD5_" chunk (source MD5, target MD5) and an "XFRM" chunk: "BSDP" with the
// difference above, "BSD0" with it packed, or "COPY" with the whole target (which needs no source
// to be applied; the source only gives the header its size and MD5).
bool WriteBsdpPatch(const uint8_t* source, size_t sourceSize, const uint8_t* target, size_t targetSize, Bytes* out,
                    std::string* error);
bool WriteBsd0Patch(const uint8_t* source, size_t sourceSize, const uint8_t* target, size_t targetSize, Bytes* out,
                    std::string* error);
bool WriteCopyPatch(const uint8_t* source, size_t sourceSize, const uint8_t* target, size_t targetSize, Bytes* out,
                    std::string* error);

}  // namespace Corvanta::ArchiveTools
