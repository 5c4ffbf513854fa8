// Annotations for clang's thread-safety analysis (-Wthread-safety): which mutex guards a member,
// which a function needs held, which it takes or gives back. Other compilers see nothing.
//
//   Lock::Mutex mutex_;
//   std::vector<Entry> entries_ GUARDED_BY(mutex_);
//   void AddLocked(Entry entry) REQUIRES(mutex_);
//
// Only Lock::Mutex is a capability; a member guarded by another kind of mutex says so in a comment.
#pragma once

#if defined(__clang__)
#define CORVANTA_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define CORVANTA_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) CORVANTA_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY CORVANTA_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) CORVANTA_THREAD_ATTRIBUTE(guarded_by(x))
#define PT_GUARDED_BY(x) CORVANTA_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define REQUIRES(...) CORVANTA_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) CORVANTA_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) CORVANTA_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) CORVANTA_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define RETURN_CAPABILITY(x) CORVANTA_THREAD_ATTRIBUTE(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS CORVANTA_THREAD_ATTRIBUTE(no_thread_safety_analysis)
