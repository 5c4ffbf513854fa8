/*
 * Holds one process-wide public key and the test a key must pass. Setting a key tests it first,
 * then replaces the held one under a mutex; reading returns a copy made under the same mutex, so a
 * caller's key is not changed by a later set or reset. The held key starts as the default, which a
 * reset restores.
 */
#include "Signature/VerificationKey.h"

#include <mutex>

#include "Archive/Errors.h"
#include "Corvanta/Archive/SFile.h"

namespace Corvanta::Varko {
namespace {

// Bytes up to the most significant non-zero one.
uint32_t SignificantBytes(const uint8_t* bytes, uint32_t length) {
  if (!bytes) return 0;
  while (length > 0 && bytes[length - 1] == 0) --length;
  return length;
}

struct Setting {
  std::mutex mutex;
  VerificationKey key;  // guarded by mutex
};

VerificationKey DefaultKey() {
  return {{std::begin(kDefaultVerificationModulus), std::end(kDefaultVerificationModulus)},
          {std::begin(kDefaultVerificationExponent), std::end(kDefaultVerificationExponent)}};
}

Setting& TheSetting() {
  // Built on the first call, which the language makes happen once even when threads race for it.
  static Setting setting{{}, DefaultKey()};
  return setting;
}

}  // namespace

const char* VerificationKeyFault(const uint8_t* modulus, uint32_t modulusLength, const uint8_t* exponent,
                                 uint32_t exponentLength) {
  const uint32_t modulusBytes = SignificantBytes(modulus, modulusLength);
  const uint32_t exponentBytes = SignificantBytes(exponent, exponentLength);
  // The upper limit counts zero bytes at the top too; the lower one does not.
  if (modulusLength > kSignatureMaxModulusBytes) return "modulus longer than 2048 bytes";
  // Must come before modulus[0] is read: a null or all-zero modulus has 0 significant bytes and
  // ends here.
  if (modulusBytes < kSignatureMinModulusBytes) return "modulus shorter than 64 bytes";
  if ((modulus[0] & 1) == 0) return "even modulus";
  if (exponentBytes == 0 || (exponentBytes == 1 && exponent[0] == 1)) return "exponent 0 or 1";
  if (exponentBytes > modulusBytes) return "exponent longer than the modulus";
  return nullptr;
}

VerificationKey BuiltInVerificationKey() {
  Setting& setting = TheSetting();
  std::lock_guard<std::mutex> hold(setting.mutex);
  return setting.key;
}

bool SetArchiveVerificationKey(const uint8_t* modulus, uint32_t modulusLength, const uint8_t* exponent,
                               uint32_t exponentLength) {
  if (const char* fault = VerificationKeyFault(modulus, modulusLength, exponent, exponentLength))
    return Fail(Error::kArchiveInvalidParameter, "SetArchiveVerificationKey - SFILE_ERROR_INVALID_PARAMETER - %s",
                fault);
  // The test has ruled out null arrays; copying them before taking the lock leaves only a move
  // under it.
  VerificationKey key{{modulus, modulus + modulusLength}, {exponent, exponent + exponentLength}};
  Setting& setting = TheSetting();
  std::lock_guard<std::mutex> hold(setting.mutex);
  setting.key = std::move(key);
  return true;
}

void ResetArchiveVerificationKey() {
  Setting& setting = TheSetting();
  std::lock_guard<std::mutex> hold(setting.mutex);
  setting.key = DefaultKey();
}

}  // namespace Corvanta::Varko
