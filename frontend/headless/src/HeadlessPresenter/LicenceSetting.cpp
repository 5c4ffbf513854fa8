/*
 * Reads the licence answer from the environment: unset gives 0 for no answer, "1" gives 1, any
 * other value gives 2.
 */
#include <cstdlib>
#include <cstring>

#include "Corvanta/Frontend/Headless/HeadlessPresenter.h"

namespace Corvanta::Frontend {

int32_t LicenceSetting() {
  const char* value = std::getenv("CORVANTA_ACCEPT_LICENCE");
  if (!value) return 0;
  return std::strcmp(value, "1") == 0 ? 1 : 2;
}

}  // namespace Corvanta::Frontend
