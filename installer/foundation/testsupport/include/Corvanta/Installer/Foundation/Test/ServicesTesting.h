// Test hooks of the service interfaces.
#pragma once

namespace Corvanta::Installer::Testing {

// Puts every default service back and returns the defaults' own state to the start.
void ResetServices();

// Installs a service for the life of the object, then the default again.
template <class Service, void (*Install)(Service*)>
class ScopedService {
 public:
  explicit ScopedService(Service* service) { Install(service); }
  ~ScopedService() { Install(nullptr); }
  ScopedService(const ScopedService&) = delete;
  ScopedService& operator=(const ScopedService&) = delete;
};

}  // namespace Corvanta::Installer::Testing
