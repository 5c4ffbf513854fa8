/*
 * Turns a method byte into the ordered coder functions to run, and gives callers working memory
 * that lives as long as its Scratch object.
 */
#include "Stages.h"

#include <Corvanta/Memory.h>

namespace System_SComp {

StagePlan PlanFor(uint8_t mask) {
  const Stage zlib{kMaskZlib, ZlibCompress, ZlibDecompress};
  const Stage dcl{kMaskDcl, DclCompress, DclDecompress};
  const Stage bzip2{kMaskBzip2, Bzip2Compress, Bzip2Decompress};
  const Stage lzma{kMaskLzma, LzmaMemoryCompress, LzmaMemoryDecompress};
  const Stage sparse{kMaskSparse, SparseCompress, SparseDecompress};
  switch (mask) {
    case kMaskZlib: return {1, {zlib, {}}};
    case kMaskDcl: return {1, {dcl, {}}};
    case kMaskBzip2: return {1, {bzip2, {}}};
    case kMaskLzma: return {1, {lzma, {}}};
    case kMaskSparse: return {1, {sparse, {}}};
    case kMaskSparseZlib: return {2, {sparse, zlib}};
    case kMaskSparseBzip2: return {2, {sparse, bzip2}};
    default: return {0, {}};
  }
}

// A size of exactly kStackScratch stays on the stack; beyond it the heap is used, and callers must
// check data() for null.
Scratch::Scratch(size_t size) : heap_(size > kStackScratch) {
  data_ = heap_ ? static_cast<uint8_t*>(Corvanta::Memory::Alloc(size)) : stack_;
}

Scratch::~Scratch() {
  if (heap_) Corvanta::Memory::Free(data_);
}

}  // namespace System_SComp
