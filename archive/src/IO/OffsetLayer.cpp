// Shifts every position by the handle's base offset: archive positions count from the archive
// header, which may start after a user-data area.
#include "Archive/Errors.h"
#include "IO/IOStack.h"

namespace System_Varko {
namespace {

// Passes the request on with its offset moved to the file position, and gives the caller its own
// offset back afterwards.
bool Shifted(IOLayer* self, IORequest* request) {
  const uint64_t offset = request->offset;
  const uint64_t base = request->handle->baseOffset;
  if (offset > ~uint64_t(0) - base)
    return Corvanta::Varko::Fail(Corvanta::Error::kArchiveInvalidParameter,
                                 "OffsetLayer - offset %llu beyond the file's range (base %llu)",
                                 (unsigned long long)offset, (unsigned long long)base);
  request->offset = offset + base;
  const bool ok = PassOn(self, request);
  request->offset = offset;
  return ok;
}

bool GetSize(IOLayer* self, IORequest* request) {
  if (!PassOn(self, request)) return false;
  // A file that ends before its base offset holds nothing of the archive.
  const uint64_t base = request->handle->baseOffset;
  request->offset = request->offset > base ? request->offset - base : 0;
  return true;
}

constexpr IOLayer kOffsetLayer = {
    0,
    nullptr,
    {nullptr, nullptr, Shifted, Shifted, nullptr, GetSize, Shifted, nullptr, nullptr, nullptr, nullptr},
    {}};

}  // namespace

const IOLayer* OffsetLayerTable() { return &kOffsetLayer; }

}  // namespace System_Varko
