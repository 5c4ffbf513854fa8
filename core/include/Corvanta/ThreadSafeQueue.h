// A mutex-protected double-ended queue; every operation holds the queue's recursive mutex.
#pragma once
#include <deque>
#include <utility>

#include "Corvanta/Lock.h"

namespace Corvanta::Util {

template <class T>
class ThreadSafeQueue {
 public:
  virtual ~ThreadSafeQueue() = default;

  virtual void Push(const T& value) {
    Lock::ScopedLock hold(mutex);
    items.push_back(value);
  }
  // The caller makes sure the queue is not empty.
  virtual T& Front() {
    Lock::ScopedLock hold(mutex);
    return items.front();
  }
  // Takes the front element out; false when empty.
  [[nodiscard]] virtual bool Pop(T& out) {
    Lock::ScopedLock hold(mutex);
    if (items.empty()) return false;
    out = std::move(items.front());
    items.pop_front();
    return true;
  }
  // Drops the front element; false when empty.
  virtual bool PopFront() {
    Lock::ScopedLock hold(mutex);
    if (items.empty()) return false;
    items.pop_front();
    return true;
  }
  // Empties the whole queue in one step, handing its contents to the caller.
  std::deque<T> TakeAll() {
    Lock::ScopedLock hold(mutex);
    std::deque<T> out;
    out.swap(items);
    return out;
  }
  size_t Size() {
    Lock::ScopedLock hold(mutex);
    return items.size();
  }
  bool Empty() { return Size() == 0; }

 private:
  Lock::Mutex mutex;
  std::deque<T> items;
};

}  // namespace Corvanta::Util
