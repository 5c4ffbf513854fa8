#include "Tables/TableHooks.h"

#include <atomic>

namespace Corvanta::Varko {
namespace {

// The archived-file layer fills these in.
constexpr TableHooks kBuiltIn = {nullptr, nullptr, nullptr};
std::atomic<const TableHooks*> installed{&kBuiltIn};

}  // namespace

const TableHooks* SetTableHooks(const TableHooks* hooks) {
  return installed.exchange(hooks ? hooks : &kBuiltIn, std::memory_order_acq_rel);
}

const TableHooks& GetTableHooks() { return *installed.load(std::memory_order_acquire); }

}  // namespace Corvanta::Varko
