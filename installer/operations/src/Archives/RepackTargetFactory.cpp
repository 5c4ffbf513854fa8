/*
 * Holds one process-wide factory pointer, null until set; the release store pairs with the acquire
 * load, so readers see a fully built factory.
 */
#include <atomic>

#include "Corvanta/Installer/Operations/Archives.h"

namespace Corvanta::Installer {
namespace {
std::atomic<RepackTargetFactory*> g_factory{nullptr};
}  // namespace

void SetRepackTargetFactory(RepackTargetFactory* factory) { g_factory.store(factory, std::memory_order_release); }

RepackTargetFactory* GetRepackTargetFactory() { return g_factory.load(std::memory_order_acquire); }

}  // namespace Corvanta::Installer
