/*
 * Implements string handles that either share a counted heap block or merely point at text owned
 * elsewhere, which a null block marks. Copying a handle copies its pointers and raises the count
 * if there is one; the last owner to let go frees the block. The count is a plain integer, so
 * handles sharing a block must not be copied or destroyed on different threads at once.
 */
#include <cstdlib>
#include <cstring>

#include "Corvanta/Hash.h"
#include "Corvanta/RefString.h"
#include "Corvanta/String.h"

namespace Corvanta::Util {
namespace {
// One system-heap block: the count, then the characters (text length + 8 bytes in all).
uint32_t* MakeBlock(const char* text) {
  if (!text) text = "";
  size_t length = std::strlen(text);
  auto* block = static_cast<uint32_t*>(std::malloc(length + 8));
  if (!block) return nullptr;
  *block = 1;
  std::memcpy(block + 1, text, length + 1);
  return block;
}
const char* CharactersOf(uint32_t* block) { return reinterpret_cast<const char*>(block + 1); }
}  // namespace

RefString::RefString() : characters(""), block(nullptr) {}

// If the allocation fails, the handle reads as the empty string and owns nothing.
RefString::RefString(const char* text) : characters(""), block(MakeBlock(text)) {
  if (block) characters = CharactersOf(block);
}

RefString::RefString(const RefString& other) : characters(other.characters), block(other.block) {
  if (block) ++*block;
}

RefString& RefString::operator=(const RefString& other) {
  // Read the source first: `other` may be this handle itself.
  const char* sharedCharacters = other.characters;
  uint32_t* sharedBlock = other.block;
  // Raised before the release: on self-assignment a count of 1 goes to 2 and back to 1 instead of
  // reaching 0 and freeing the text.
  if (sharedBlock) ++*sharedBlock;
  ReleaseBlock();
  characters = sharedCharacters;
  block = sharedBlock;
  return *this;
}

RefString::~RefString() { ReleaseBlock(); }

void RefString::ReleaseBlock() {
  if (block && --*block == 0) std::free(block);
  block = nullptr;
}

// Makes a block of its own even from a borrowed handle, so the result no longer depends on the
// source's text.
RefString RefString::CopyFrom(const RefString& other) { return RefString(other.characters); }

// The text must outlive this handle and its copies, since none of them holds a count.
RefString RefString::Borrow(const char* text) {
  RefString r;
  r.characters = text ? text : "";
  return r;
}

RefString RefString::BorrowFrom(const RefString& other) { return Borrow(other.characters); }

uint32_t RefString::UseCount() const { return block ? *block : 0; }

size_t RefStringHash::operator()(const RefString& s) const { return Hash::Fnv1a32(s.c_str()); }
size_t RefStringHashNoCase::operator()(const RefString& s) const { return Hash::Fnv1a32Upper(s.c_str()); }
bool RefStringEqual::operator()(const RefString& a, const RefString& b) const {
  return String::Equal(a.c_str(), b.c_str());
}
bool RefStringEqualNoCase::operator()(const RefString& a, const RefString& b) const {
  return String::EqualNoCase(a.c_str(), b.c_str());
}
bool RefStringLessNoCase::operator()(const RefString& a, const RefString& b) const {
  return String::LessNoCase(a.c_str(), b.c_str());
}

}  // namespace Corvanta::Util
