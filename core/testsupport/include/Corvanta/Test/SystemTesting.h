// Test hooks of the system-information module.
#pragma once
#include <cstdint>

namespace Corvanta::System::Testing {

// Named values as the kernel reports them ("hw.ncpu", "machdep.cpu.family", ...). A source
// answers false for a value it does not have.
struct ValueSource {
  virtual ~ValueSource() = default;
  virtual bool Read(const char* name, uint64_t* value) = 0;
};
void SetValueSource(ValueSource* source);  // null: the machine's own
void ResetCaches();
void SetOpenApplicationAvailable(bool available);

}  // namespace Corvanta::System::Testing
