/*
 * A scoped claim on the byte budget: construction adds the bytes to the in-flight count, and
 * destruction subtracts the same amount.
 */
#include "Corvanta/Installer/State/Jobs.h"

namespace Corvanta::Installer {

ByteAdmission::ByteAdmission(Lock::RefPtr<ByteBudget> budget, uint64_t bytes)
    : budget_(std::move(budget)), bytes_(bytes) {
  budget_->inFlight.fetch_add(bytes_, std::memory_order_acq_rel);
}

ByteAdmission::~ByteAdmission() { budget_->inFlight.fetch_sub(bytes_, std::memory_order_acq_rel); }

}  // namespace Corvanta::Installer
