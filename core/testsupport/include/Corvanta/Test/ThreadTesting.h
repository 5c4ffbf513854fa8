// Test hooks of the thread module.
#pragma once
#include <pthread.h>

namespace Corvanta::Thread::Testing {

// Asked by Create, on the creating thread, before it starts a native thread (pool workers and
// group members included); false makes that Create fail as when the system refuses a thread.
// Null, the default, starts every thread.
using CreateGate = bool (*)(const char* name);
void SetCreateGate(CreateGate gate);

// Called in place of pthread_detach whenever Release lets a native thread go; null restores
// pthread_detach.
using Detacher = int (*)(pthread_t thread);
void SetDetacher(Detacher detacher);

}  // namespace Corvanta::Thread::Testing
