// A counted handle of a terminated string, and the functors of the maps keyed by it.
// Counts are not atomic: a block and its handles are used by one thread at a time.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Corvanta::Util {

class RefString {
 public:
  RefString();
  explicit RefString(const char* text);  // owning copy (empty text for null)
  RefString(const RefString& other);     // share the block, or borrow the characters
  RefString& operator=(const RefString& other);
  ~RefString();

  static RefString CopyFrom(const RefString& other);
  static RefString Borrow(const char* characters);
  static RefString BorrowFrom(const RefString& other);

  const char* c_str() const { return characters; }
  bool IsOwning() const { return block != nullptr; }
  uint32_t UseCount() const;  // 0 for a borrowing handle

 private:
  void ReleaseBlock();
  const char* characters;
  uint32_t* block;  // count, then the characters
};

struct RefStringHash {
  size_t operator()(const RefString& s) const;
};
struct RefStringHashNoCase {
  size_t operator()(const RefString& s) const;
};
struct RefStringEqual {
  bool operator()(const RefString& a, const RefString& b) const;
};
struct RefStringEqualNoCase {
  bool operator()(const RefString& a, const RefString& b) const;
};
struct RefStringLessNoCase {
  bool operator()(const RefString& a, const RefString& b) const;
};

}  // namespace Corvanta::Util
