// Base of shared objects: an atomic reference count starting at 0, deleted when a release reaches 0.
#pragma once
#include <atomic>
#include <cstdint>

namespace Corvanta::Lock {

class RefCounted {
 public:
  RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;
  virtual ~RefCounted() = default;

  void AddRef() const { count.fetch_add(1, std::memory_order_relaxed); }
  // Deletes the object when the count falls to 0. Returns the new count.
  int32_t Release() const {
    int32_t left = count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }
  int32_t RefCount() const { return count.load(std::memory_order_acquire); }

  // Releasing a null pointer does nothing.
  static void Release(const RefCounted* object) {
    if (object) object->Release();
  }

 private:
  mutable std::atomic<int32_t> count{0};
};

// Holds one reference.
template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(T* p) : ptr(p) { if (ptr) ptr->AddRef(); }  // NOLINT: implicit on purpose
  RefPtr(const RefPtr& o) : ptr(o.ptr) { if (ptr) ptr->AddRef(); }
  RefPtr(RefPtr&& o) noexcept : ptr(o.ptr) { o.ptr = nullptr; }
  template <class U>
  RefPtr(const RefPtr<U>& o) : ptr(o.get()) { if (ptr) ptr->AddRef(); }
  ~RefPtr() { if (ptr) ptr->Release(); }
  RefPtr& operator=(RefPtr o) noexcept {
    T* t = ptr;
    ptr = o.ptr;
    o.ptr = t;
    return *this;
  }
  // Takes over a reference the caller already holds.
  static RefPtr Adopt(T* p) {
    RefPtr r;
    r.ptr = p;
    return r;
  }
  T* Detach() {
    T* p = ptr;
    ptr = nullptr;
    return p;
  }
  T* get() const { return ptr; }
  T* operator->() const { return ptr; }
  T& operator*() const { return *ptr; }
  explicit operator bool() const { return ptr != nullptr; }
  bool operator==(const RefPtr& o) const { return ptr == o.ptr; }

 private:
  T* ptr = nullptr;
};

}  // namespace Corvanta::Lock
