// The strong-signature check of an open archive.
#include <cstring>
#include <vector>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Registry/Registry.h"
#include "Signature/BigNum.h"
#include "Signature/SignatureContext.h"
#include "Signature/VerificationKey.h"

namespace Corvanta::Varko {
namespace {

constexpr uint32_t kReadSize = 65536;

// A reference to the archive and its lock. A refused handle is no archive to check and reports
// nothing. A view is checked as its root (which the view keeps alive): the root owns the file,
// the header and the unwritten changes.
class CheckedArchive {
 public:
  explicit CheckedArchive(ArchiveHandle handle) : archive_(TryGetArchivePtr(handle)) {
    if (!archive_) return;
    root_ = archive_->IsView() ? archive_->parentArchive : archive_;
    root_->lock.Lock();
  }
  ~CheckedArchive() {
    if (!archive_) return;
    root_->lock.Unlock();
    // A reference of a check; the handle's own reference keeps the archive, and no write-back can
    // be due: an archive with unwritten changes is never checked.
    (void)ReleaseArchivePtr(archive_);
  }
  CheckedArchive(const CheckedArchive&) = delete;
  CheckedArchive& operator=(const CheckedArchive&) = delete;
  Archive* Root() const { return root_; }

 private:
  Archive* archive_;
  Archive* root_ = nullptr;
};

bool NotAuthenticated(uint32_t* result) {
  if (result) *result = kAuthenticateFailed;
  return Fail(Error::kArchiveNotAuthenticated, "SFileAuthenticateArchiveEx - SFILE_ERROR_NOT_AUTHENTICATED");
}

// Feeds the archive's bytes from its header to its end; false when any of them could not be read
// (a failed or short read: the file ends early, or the header claims more than the file holds).
bool FeedArchive(Archive* archive, SignatureContext* context) {
  const uint64_t size = archive->header.archiveSize64;
  const uint64_t available = System_Varko::IOHandleGetSize(archive->io);
  if (available != ~uint64_t(0) && size > available) return false;
  std::vector<uint8_t> buffer(kReadSize);
  for (uint64_t at = 0; at < size;) {
    const uint32_t piece = size - at < kReadSize ? uint32_t(size - at) : kReadSize;
    uint32_t count = 0;
    if (!System_Varko::IOHandleRead(archive->io, buffer.data(), at, piece, &count) || count != piece) return false;
    context->Feed(buffer.data(), piece);
    at += piece;
  }
  return true;
}

bool Verify(const SignatureContext& context, const BigNum::RsaKey& key, uint32_t modulusLength) {
  if (!context.TailFull() || std::memcmp(context.Tail(), kSignatureBlockTag, sizeof kSignatureBlockTag) != 0)
    return false;
  std::vector<uint8_t> expected(modulusLength, kSignaturePadding);
  context.Digest(expected.data());
  expected.back() = kSignaturePaddingLast;
  std::vector<uint8_t> value(context.Tail() + sizeof kSignatureBlockTag, context.Tail() + context.TailSize());
  return BigNum::RsaPublic(key, value.data(), value.size()) && value == expected;
}

}  // namespace
}  // namespace Corvanta::Varko

using namespace Corvanta::Varko;

bool SFileAuthenticateArchiveEx(ArchiveHandle handle, uint32_t* result, const uint8_t* modulus,
                                uint32_t modulusLength, const uint8_t* exponent, uint32_t exponentLength,
                                const char* extraText) {
  if (result) *result = kAuthenticateNotChecked;
  VerificationKey given;
  const bool modulusGiven = modulus && modulusLength > 0, exponentGiven = exponent && exponentLength > 0;
  if (modulusGiven) given.modulus.assign(modulus, modulus + modulusLength);
  if (exponentGiven) given.exponent.assign(exponent, exponent + exponentLength);
  const VerificationKey key = modulusGiven || exponentGiven ? std::move(given) : BuiltInVerificationKey();
  if (const char* fault = VerificationKeyFault(key.modulus.data(), uint32_t(key.modulus.size()),
                                               key.exponent.data(), uint32_t(key.exponent.size()))) {
    if (result) *result = kAuthenticateFailed;
    return Fail(Corvanta::Error::kArchiveInvalidParameter,
                "SFileAuthenticateArchiveEx - SFILE_ERROR_INVALID_PARAMETER - unusable public key: %s", fault);
  }
  const uint32_t length = uint32_t(key.modulus.size());

  CheckedArchive checked(handle);
  Archive* archive = checked.Root();
  if (!archive || !archive->io || archive->writeBack) return false;

  SignatureContext context(length);
  const bool complete = FeedArchive(archive, &context);
  if (extraText) context.Feed(extraText, std::strlen(extraText));
  if (complete) {
    std::vector<uint8_t> block(size_t(length) + sizeof kSignatureBlockTag);
    uint32_t count = 0;
    if (!System_Varko::IOHandleRead(archive->io, block.data(), archive->header.archiveSize64, uint32_t(block.size()),
                                    &count))
      return false;
    context.Feed(block.data(), count);
  }
  BigNum::RsaKey rsa;
  BigNum::FromBytes(&rsa.n, key.modulus.data(), key.modulus.size());
  BigNum::FromBytes(&rsa.e, key.exponent.data(), key.exponent.size());
  if (!complete || !Verify(context, rsa, length)) return NotAuthenticated(result);
  if (result) *result = kAuthenticateAuthenticated;
  return true;
}
