// The slot that holds an installed service or, when none is installed, answers with the default.
#pragma once
#include <atomic>

namespace Corvanta::Installer::Internal {

template <class Service>
class ServiceSlot {
 public:
  void Set(Service* service) { installed.store(service, std::memory_order_release); }
  Service& Get(Service& fallback) const {
    Service* service = installed.load(std::memory_order_acquire);
    return service ? *service : fallback;
  }

 private:
  std::atomic<Service*> installed{nullptr};
};

// Puts the default flag of the engine service back to false.
void ResetDefaultEngineState();

}  // namespace Corvanta::Installer::Internal
