/*
 * Runs a set of long-lived threads that share one owner. AddMember allocates a member and passes
 * its address to the thread's entry as the argument; the entry hands that address back to
 * MemberRunning and MemberWait to learn when to stop or work. Init must come first, since it makes
 * the mutex that guards the member list, and Destroy stops, joins and frees every member.
 */
#include <new>

#include "Corvanta/Memory.h"
#include "Corvanta/Thread.h"

namespace Corvanta::Thread {

struct Group::Member {
  Handle* thread = nullptr;
  Lock::Event wake;
  Lock::Event second;
  std::atomic<uint32_t> run{1};
};

namespace {
Group::Member* AsMember(uintptr_t member) { return reinterpret_cast<Group::Member*>(member); }

// Pairs with the placement new in AddMember: the destructor is called by hand before the block is
// returned.
void FreeMember(Group::Member* member) {
  member->~Member();
  Memory::Free(member, 0, __FILE__, __LINE__, "Group::Member");
}
}  // namespace

uint32_t Group::Init(Group* group) {
  Lock::InitRecursiveMutexAttr();
  (void)Lock::MutexInitRecursive(&group->mutex);  // cannot fail (Corvanta/Lock.h)
  group->members.clear();
  group->processorCount = CpuCount();
  return group->processorCount;
}

bool Group::AddMember(Group* group, Entry entry, const char* name) {
  void* block = Memory::Alloc(sizeof(Member), 0, __FILE__, __LINE__, "Group::Member");
  if (!block) return false;
  Member* member = new (block) Member;
  if (!member->wake.Valid() || !member->second.Valid()) {
    FreeMember(member);
    return false;
  }
  Lock::ScopedNativeLock hold(&group->mutex);
  // With an out pointer given, Create leaves the creator's reference to the group, which Destroy
  // releases after the join.
  if (!Create(entry, reinterpret_cast<uintptr_t>(member), &member->thread, name, 0, 0)) {
    FreeMember(member);
    return false;
  }
  group->members.push_back(member);
  return true;
}

bool Group::MemberRunning(uintptr_t member) { return AsMember(member)->run.load(std::memory_order_acquire) != 0; }

bool Group::MemberWait(uintptr_t member, uint32_t ms) { return AsMember(member)->wake.WaitMs(ms); }

void Group::MemberWake(uintptr_t member) { AsMember(member)->wake.Signal(); }

void Group::Destroy(Group* group) {
  std::vector<Member*> members;
  {
    Lock::ScopedNativeLock hold(&group->mutex);
    members.swap(group->members);
  }
  // Joined without the mutex: a member's body may still use the group.
  for (Member* member : members) {
    // Cleared before the signal, so a member woken by it reads zero from MemberRunning. The signal
    // stays pending if the member is not waiting yet.
    member->run.store(0, std::memory_order_release);
    member->wake.Signal();
    Join(member->thread);
    Release(member->thread);
    FreeMember(member);  // the events are destroyed with it
  }
  (void)Lock::MutexDestroy(&group->mutex);  // nobody holds it any more: cannot fail
}

}  // namespace Corvanta::Thread
