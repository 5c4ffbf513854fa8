// A growable array with inline room for N elements, used by value on the stack so that small
// requests allocate nothing. Elements are trivially copyable; new elements are not initialised.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace Corvanta::Varko {

template <typename T, size_t N>
class InlineBuffer {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  InlineBuffer() = default;
  ~InlineBuffer() {
    if (data_ != inline_) delete[] data_;
  }
  InlineBuffer(const InlineBuffer&) = delete;
  InlineBuffer& operator=(const InlineBuffer&) = delete;

  // Above N: exactly n elements on the heap, the first min(count, n) kept. At most N: back into the
  // inline room. False (nothing changed) without memory.
  [[nodiscard]] bool Resize(size_t n) {
    if (n > N) {
      T* heap = new (std::nothrow) T[n];
      if (!heap) return false;
      std::memcpy(heap, data_, (count_ < n ? count_ : n) * sizeof(T));
      if (data_ != inline_) delete[] data_;
      data_ = heap;
    } else if (data_ != inline_) {
      std::memcpy(inline_, data_, (count_ < n ? count_ : n) * sizeof(T));
      delete[] data_;
      data_ = inline_;
    }
    count_ = n;
    return true;
  }

  T* Data() { return data_; }
  const T* Data() const { return data_; }
  size_t Count() const { return count_; }
  bool OnHeap() const { return data_ != inline_; }
  T& operator[](size_t i) { return data_[i]; }

 private:
  size_t count_ = 0;
  T inline_[N];
  T* data_ = inline_;
};

}  // namespace Corvanta::Varko
