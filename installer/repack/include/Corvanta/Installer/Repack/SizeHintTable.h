// The size hints of the write jobs: one process-wide table from 32-bit keys (the low 32 bits of a
// write position) to 64-bit values. The installer ships no hints, so the table stays empty and
// every lookup answers 0, which means no hint.
//
// Threads: the table never changes while jobs run, so the write pool looks keys up without a lock;
// Clear runs only when no job does.
#pragma once
#include <cstdint>
#include <map>

namespace Corvanta::Installer {

class SizeHintTable {
 public:
  // The one table, made at its first use and cleared at exit.
  static SizeHintTable& Get();

  SizeHintTable() = default;
  ~SizeHintTable() { Clear(); }
  SizeHintTable(const SizeHintTable&) = delete;
  SizeHintTable& operator=(const SizeHintTable&) = delete;

  // The value stored for the key; 0 when there is none.
  uint64_t Lookup(uint32_t key) const;
  void Clear() { entries_.clear(); }

 private:
  std::map<uint32_t, uint64_t> entries_;
};

}  // namespace Corvanta::Installer
