// Salsa20 over a whole file: what is read is decrypted, what is written encrypted, with the key of
// the open request. The keystream is addressed by the position in the file on disk (the offset
// plus the handle's base offset), so reads and writes may come in any order and an archive that
// starts after a user-data area reads like any other.
#include <cryptopp/salsa.h>

#include <memory>
#include <new>

#include "Archive/Errors.h"
#include "Corvanta/Error.h"
#include "IO/IOStack.h"

namespace System_Varko {
namespace {

// The initialisation vector of every file: the first bytes (the cipher's IV size) of this text.
constexpr char kIVText[] = "7b3e9c15a2d4f681";
constexpr size_t kStackScratch = 4096;

struct SalsaState {
  CryptoPP::Salsa20::Encryption reading;
  CryptoPP::Salsa20::Encryption writing;  // both wipe their key material when destroyed
};

SalsaState* StateOf(IORequest* request) { return static_cast<SalsaState*>(request->handle->salsaState); }

// The file position of the request's offset; false when it is outside any file.
bool FilePosition(const IORequest* request, uint64_t* position) {
  const uint64_t base = request->handle->baseOffset;
  if (request->offset > ~uint64_t(0) - base)
    return Corvanta::Varko::Fail(Corvanta::Error::kArchiveInvalidParameter, "Salsa20Layer - offset %llu out of range",
                                 (unsigned long long)request->offset);
  *position = request->offset + base;
  return true;
}

bool Open(IOLayer* self, IORequest* request) {
  if (!PassOn(self, request)) return false;
  IOHandle* handle = request->handle;
  handle->position = 0;
  if (request->keyLength < 1) return true;  // no key: bytes pass unchanged

  std::unique_ptr<SalsaState> state(new (std::nothrow) SalsaState);
  bool keyed = false;
  if (state) {
    try {
      const auto* iv = reinterpret_cast<const CryptoPP::byte*>(kIVText);
      const size_t ivSize = state->reading.IVSize();
      state->reading.SetKeyWithIV(request->key, size_t(request->keyLength), iv, ivSize);
      state->writing.SetKeyWithIV(request->key, size_t(request->keyLength), iv, ivSize);
      keyed = true;
    } catch (const CryptoPP::Exception&) {
      Corvanta::Error::Fail(Corvanta::Error::kArchiveCipherKey, Corvanta::Error::kCategoryFile,
                            "Salsa20 SetKeyWithIV exception");
    }
  }
  if (!keyed) {
    IORequest close = MakeIORequest(kIOClose, handle);
    (void)CallBeneath(self, kIOOpen, &close);  // the open fails for the key; nothing was written
    return false;
  }
  handle->salsaState = state.release();
  return true;
}

bool Close(IOLayer* self, IORequest* request) {
  const bool ok = PassOn(self, request);
  delete StateOf(request);
  request->handle->salsaState = nullptr;
  return ok;
}

bool Read(IOLayer* self, IORequest* request) {
  SalsaState* state = StateOf(request);
  if (!state) return PassOn(self, request);
  uint64_t position = 0;
  if (!FilePosition(request, &position) || !PassOn(self, request)) return false;
  // Decrypted in place, in one pass over the bytes read.
  auto* bytes = static_cast<CryptoPP::byte*>(request->buffer);
  state->reading.Seek(position);
  state->reading.ProcessData(bytes, bytes, request->length);
  return true;
}

bool Write(IOLayer* self, IORequest* request) {
  SalsaState* state = StateOf(request);
  if (!state) return PassOn(self, request);
  uint64_t position = 0;
  if (!FilePosition(request, &position)) return false;
  CryptoPP::byte onStack[kStackScratch];
  std::unique_ptr<CryptoPP::byte[]> onHeap;
  CryptoPP::byte* scratch = onStack;
  if (request->length > kStackScratch) {
    onHeap.reset(new (std::nothrow) CryptoPP::byte[request->length]);
    if (!onHeap)
      return Corvanta::Varko::Fail(Corvanta::Error::kArchiveIoFailed, "Salsa20Layer - no memory for %u bytes",
                                   request->length);
    scratch = onHeap.get();
  }
  state->writing.Seek(position);
  state->writing.ProcessData(scratch, static_cast<const CryptoPP::byte*>(request->buffer), request->length);
  void* caller = request->buffer;
  request->buffer = scratch;
  const bool ok = PassOn(self, request);
  request->buffer = caller;
  return ok;
}

constexpr IOLayer kSalsa20Layer = {
    kLayerSalsa20, nullptr, {Open, Close, Read, Write, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}, {}};

}  // namespace

const IOLayer* Salsa20LayerTable() { return &kSalsa20Layer; }

}  // namespace System_Varko
