#include "Tables/TableHooks.h"

#include <atomic>

#include "Open/HeaderRepair.h"
#include "Special/SpecialFiles.h"

namespace Corvanta::Varko {
namespace {

// The special files are read through the archived-file layer; damaged sections are repaired
// through the streaming storage.
constexpr TableHooks kBuiltIn = {ReadAttributes, LoadArchiveListfile, HandleLoadAndVerify};
std::atomic<const TableHooks*> installed{&kBuiltIn};

}  // namespace

const TableHooks* SetTableHooks(const TableHooks* hooks) {
  return installed.exchange(hooks ? hooks : &kBuiltIn, std::memory_order_acq_rel);
}

const TableHooks& GetTableHooks() { return *installed.load(std::memory_order_acquire); }

}  // namespace Corvanta::Varko
