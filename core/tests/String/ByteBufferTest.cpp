/*
 * Checks three building blocks in isolation: a byte buffer that keeps its content across resizes
 * and moves, a reference count that deletes its object with the last handle, and a first-in,
 * first-out queue.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Corvanta/ByteBuffer.h"
#include "Corvanta/RefCounted.h"
#include "Corvanta/ThreadSafeQueue.h"

TEST(ByteBuffer, ResizeKeepsWhatFits) {
  Corvanta::Util::ByteBuffer buffer;
  EXPECT_EQ(buffer.bytes, nullptr);
  ASSERT_TRUE(buffer.Resize(4));
  std::memcpy(buffer.bytes, "abcd", 4);
  ASSERT_TRUE(buffer.Resize(2));
  EXPECT_EQ(buffer.size, 2u);
  EXPECT_EQ(std::memcmp(buffer.bytes, "ab", 2), 0);
  ASSERT_TRUE(buffer.Resize(8));
  EXPECT_EQ(std::memcmp(buffer.bytes, "ab", 2), 0);
  // The source is read again after the move, so moving must hand over the size of 8 and leave 0
  // behind.
  Corvanta::Util::ByteBuffer moved = std::move(buffer);
  EXPECT_EQ(buffer.size, 0u);
  EXPECT_EQ(moved.size, 8u);
  ASSERT_TRUE(moved.Resize(0));
  EXPECT_EQ(moved.bytes, nullptr);
}

namespace {
struct Counted : Corvanta::Lock::RefCounted {
  static inline int live = 0;
  Counted() { ++live; }
  ~Counted() override { --live; }
};
}  // namespace

TEST(RefCounted, ReleaseDeletesAtZero) {
  {
    Corvanta::Lock::RefPtr<Counted> a(new Counted);
    EXPECT_EQ(a->RefCount(), 1);
    Corvanta::Lock::RefPtr<Counted> b = a;
    EXPECT_EQ(a->RefCount(), 2);
    // Drops only b's reference; a still holds the object, so live stays 1 until the block ends.
    b = nullptr;
    EXPECT_EQ(Counted::live, 1);
  }
  EXPECT_EQ(Counted::live, 0);
  Corvanta::Lock::RefCounted::Release(nullptr);
}

TEST(ThreadSafeQueue, FifoAndEmpty) {
  Corvanta::Util::ThreadSafeQueue<int> queue;
  int out = 0;
  EXPECT_FALSE(queue.Pop(out));
  EXPECT_FALSE(queue.PopFront());
  queue.Push(1);
  queue.Push(2);
  queue.Push(3);
  EXPECT_EQ(queue.Front(), 1);
  EXPECT_TRUE(queue.PopFront());
  // PopFront discarded 1, so Pop hands out 2 and TakeAll finds just 3.
  EXPECT_TRUE(queue.Pop(out));
  EXPECT_EQ(out, 2);
  auto rest = queue.TakeAll();
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest.front(), 3);
  EXPECT_TRUE(queue.Empty());
}
