// The POSIX layer's table, its path copies and its fixed answers.
#include <cerrno>
#include <cstring>

#include "Corvanta/Error.h"
#include "File/Posix.h"

namespace Corvanta::File {
namespace Posix {

// A null path becomes an empty string, with isNull keeping the two apart. Size() counts the
// terminator, hence the minus one. Backslashes are turned into slashes one for one, so the length
// stays right.
Path::Path(const char* path) : buffer(path ? path : ""), length(buffer.Size() - 1), isNull(path == nullptr) {
  for (char* p = std::strchr(buffer.get(), '\\'); p; p = std::strchr(p + 1, '\\')) *p = '/';
}

// An empty path passes; only null and a length of kMaxPath or more are refused, with an error
// recorded.
bool Path::Check(const char* operation) const {
  if (isNull) return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "%s - No path", operation);
  if (length >= kMaxPath)
    return Error::FailErrno(ENAMETOOLONG, Error::kCategoryFile, "%s - Path too long (%d characters) - %.200s...",
                            operation, int(length), c_str());
  return true;
}

uint8_t SparseQuery(Layer*, Request*) { return 0; }
uint8_t SetSparse(Layer*, Request*) { return 0; }
uint8_t ZeroRange(Layer*, Request*) { return 0; }
uint8_t Shutdown(Layer*, Request*) { return 1; }

// Unlike the plain zero answers above, this one also sets kNotSupported as the last error.
uint8_t Unassigned(Layer*, Request*) {
  Error::SetLastError(Error::kNotSupported);
  return 0;
}

// This tests the raw request text, not a converted Path, so both slashes must be accepted. Null
// and empty give 0.
uint8_t IsAbsolute(Layer*, Request* request) {
  return request->path && (request->path[0] == '/' || request->path[0] == '\\');
}

}  // namespace Posix

namespace {
using namespace Posix;
// Position decides which operation a function serves: the operation number is four times the
// index, so Close at index 2 is op 8 and Move at 16 is op 64. Swapped entries would still compile.
constexpr LayerTable kPosixTable = {{
    SparseQuery,     SetWorkingDirectory, Close,        Unassigned,      GetWorkingDirectory, ProcessDirFast,
    FileType,        Flush,               Information,  FreeSpace,       GetPosition,         RootLength,
    IsAbsolute,      IsLocked,            AbsolutePath, CreateDirectory, Move,                Copy,
    Open,            Read,                ReadAt,       RemoveDirectory, DataCache,           SetEndOfFile,
    SetInformation,  SetPosition,         SetSparse,    ZeroRange,       Delete,              Write,
    WriteAt,         Shutdown,
}};
static_assert(sizeof kPosixTable.slots / sizeof kPosixTable.slots[0] == kSlotCount);
}  // namespace

const LayerTable* PosixLayerTable() { return &kPosixTable; }

}  // namespace Corvanta::File
