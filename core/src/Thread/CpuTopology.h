// Physical-core counting over a sysfs cpu folder, apart from the cache so tests can give a tree.
#pragma once
#include <cstdint>

namespace Corvanta::Thread::Internal {

// Distinct (physical_package_id, core_id) pairs over <cpuRoot>/cpu<N>/topology; 0 when none.
uint32_t CountPhysicalCores(const char* cpuRoot);

}  // namespace Corvanta::Thread::Internal
