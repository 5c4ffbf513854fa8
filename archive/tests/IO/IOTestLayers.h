// Test support for the IO stack: stacks built from chosen tables, a recording device at the
// bottom, and requests sent through a handle in one call.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "IO/IOStack.h"

namespace IOTest {

using Bytes = std::vector<uint8_t>;
using System_Varko::IOHandle;
using System_Varko::IOLayer;
using System_Varko::IORequest;

// A stack of its own: DefaultLayer with the given tables pushed in order (the last outermost).
class TestStack {
 public:
  explicit TestStack(std::initializer_list<const IOLayer*> tables);
  ~TestStack();
  TestStack(const TestStack&) = delete;
  TestStack& operator=(const TestStack&) = delete;
  IOLayer* Head() { return &head_; }

 private:
  IOLayer head_;
};

// A bottom layer over a byte vector (the handle's memoryBuffer points at it). It records every
// read and write that reaches it and can be told to fail or to corrupt what it reads.
struct Device {
  struct Transfer {
    uint64_t offset;
    uint32_t length;
  };
  Bytes bytes;
  std::vector<Transfer> reads;
  std::vector<Transfer> writes;
  int closes = 0;
  int flushes = 0;
  bool failWrites = false;
  bool failReads = false;
  bool failClose = false;
  bool failFlush = false;
  bool corruptReads = false;  // flips the first byte of every read
};
const IOLayer* DeviceLayerTable();

// Opens a handle on the stack (with the device as its memoryBuffer when given). The handle holds
// one reference; Release gives it back and tells whether the close succeeded.
IOHandle* OpenOn(IOLayer* stack, Device* device, IORequest* open = nullptr);
bool Release(IOHandle* handle);

// One request through the handle's whole stack.
bool Read(IOHandle* handle, uint64_t offset, void* buffer, uint32_t length, uint32_t* count = nullptr);
bool Write(IOHandle* handle, uint64_t offset, const void* buffer, uint32_t length);
bool Write(IOHandle* handle, uint64_t offset, const Bytes& bytes);
bool SetSize(IOHandle* handle, uint64_t size);
bool Flush(IOHandle* handle);
uint64_t GetSize(IOHandle* handle);  // all ones on failure
Bytes ReadAll(IOHandle* handle, uint64_t offset, uint32_t length);  // empty on failure

// Bytes of a fixed pseudo-random pattern.
Bytes Pattern(size_t size, uint32_t seed = 1);

}  // namespace IOTest
