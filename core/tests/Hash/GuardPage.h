// Two mapped pages, the second inaccessible: Place copies bytes so that they end exactly at the
// boundary, so a read past the end faults instead of passing unnoticed.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

class GuardPage {
 public:
  GuardPage() {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    base_ = static_cast<uint8_t*>(p);
    if (mprotect(base_ + page_, page_, PROT_NONE) != 0) {
      munmap(base_, 2 * page_);
      base_ = nullptr;
    }
  }
  ~GuardPage() {
    if (base_ != nullptr) munmap(base_, 2 * page_);
  }
  GuardPage(const GuardPage&) = delete;
  GuardPage& operator=(const GuardPage&) = delete;

  bool Ready() const { return base_ != nullptr; }
  size_t Capacity() const { return page_; }
  // The copy of count bytes (at most one page) ending at the inaccessible page.
  const uint8_t* Place(const void* bytes, size_t count) {
    uint8_t* start = base_ + page_ - count;
    std::memmove(start, bytes, count);
    return start;
  }

 private:
  size_t page_ = 0;
  uint8_t* base_ = nullptr;
};
