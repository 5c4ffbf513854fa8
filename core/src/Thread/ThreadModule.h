// Process-wide state of the thread module shared by its source files.
#pragma once
#include <pthread.h>

namespace Corvanta::Thread::Internal {

// Makes sure the shared mutex attribute and the module's mutexes exist; cheap after the first call.
void ModuleStart();
// Guards the thread-local slot list (slot creation, RunDestructors).
pthread_mutex_t* SlotListMutex();
// Guards creation and destruction of the default pool.
pthread_mutex_t* DefaultPoolMutex();
// The test hooks' say on starting a thread, and pthread_detach or its stand-in.
bool CreateAllowed(const char* name);
int Detach(pthread_t thread);

}  // namespace Corvanta::Thread::Internal
