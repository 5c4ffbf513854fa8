// Name lookup in an archive's tables over 100,000 names: the classic hash table (FindHashEntry)
// and the HET/BET shape (HETFind), against std::unordered_map with case-folded keys, the obvious
// alternative. Each lookup takes a name as callers give it, in any letter case, so the map side
// folds the name before looking it up. Prints ours/theirs lookups per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Archive/Archive.h"
#include "BestRate.h"
#include "Format/VRKHashString.h"
#include "HetBet/HetBet.h"
#include "Tables/Tables.h"

namespace {

using namespace Corvanta::Varko;

constexpr size_t kNames = 100000;

struct Names {
  std::vector<std::string> stored;  // as the archive holds them
  std::vector<std::string> asked;   // the same names in another letter case and separator, shuffled
};

const Names& TheNames() {
  static const Names names = [] {
    Names n;
    std::mt19937 random(7);
    static const char* folders[] = {"Data\\", "Data\\Maps\\", "Sound\\Music\\", "Interface\\Glues\\", "Movies\\"};
    for (size_t i = 0; i < kNames; ++i) {
      std::string name = folders[random() % 5];
      for (size_t k = 0, length = 6 + random() % 20; k < length; ++k) name += char('a' + random() % 26);
      name += "_" + std::to_string(i) + (i % 2 ? ".blp" : ".wav");
      n.stored.push_back(name);
    }
    for (const std::string& name : n.stored) {
      std::string asked = name;
      for (char& c : asked) c = c == '\\' ? '/' : char(std::toupper(static_cast<unsigned char>(c)));
      n.asked.push_back(asked);
    }
    std::shuffle(n.asked.begin(), n.asked.end(), random);
    return n;
  }();
  return names;
}

// Classic tables as a created archive keeps them, then converted to the new shape.
struct Tables {
  Archive classic;
  Archive het;
};

void EnterName(std::vector<HashEntry>* table, const char* name, uint32_t block) {
  size_t mask = table->size() - 1;
  size_t slot = VRKHashString(name, kHashSlot) & mask;
  while ((*table)[slot].blockIndex < kHashEntryDeleted) slot = (slot + 1) & mask;
  (*table)[slot] = {VRKHashString(name, kHashName1), VRKHashString(name, kHashName2), 0, 0, 0, block};
}

Tables& TheTables() {
  static Tables* tables = [] {
    auto* t = new Tables;
    const Names& names = TheNames();
    for (Archive* archive : {&t->classic, &t->het}) {
      ResetTables(archive, 262144);  // the smallest power of two above 4/3 of the names
      for (size_t i = 0; i < kNames; ++i) {
        EnterName(&archive->hashTable, names.stored[i].c_str(), uint32_t(i));
        FileEntry entry{};
        entry.position = 0x1000 + 0x800 * i;
        entry.storedSize = entry.fileSize = 0x700;
        entry.flags = kFileExists;
        archive->blockTable.push_back(entry);
      }
      archive->header.blockTableCount = uint32_t(kNames);
    }
    std::string listfile;
    for (const std::string& name : names.stored) listfile += name + "\r\n";
    if (!BuildBETFromBlockTable(&t->het, true) || !BuildHETTable(&t->het, listfile.data(), listfile.size(), true)) {
      std::fprintf(stderr, "name_lookup: building the HET failed\n");
      std::abort();
    }
    return t;
  }();
  return *tables;
}

using Map = std::unordered_map<std::string, uint32_t>;

// Folds into the caller's buffer, so that the map side allocates nothing per lookup.
const std::string& Fold(const std::string& name, std::string* key) {
  key->assign(name);
  for (char& c : *key) c = c == '/' ? '\\' : char(std::tolower(static_cast<unsigned char>(c)));
  return *key;
}

const Map& TheMap() {
  static const Map map = [] {
    Map m;
    m.reserve(kNames);
    std::string key;
    for (size_t i = 0; i < kNames; ++i) m.emplace(Fold(TheNames().stored[i], &key), uint32_t(i));
    return m;
  }();
  return map;
}

void Finish(benchmark::State& state, size_t found) {
  if (found != kNames) state.SkipWithError("a name was not found");
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kNames));
}

void Classic(benchmark::State& state) {
  Archive* archive = &TheTables().classic;
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const std::string& name : TheNames().asked) found += FindHashEntry(archive, name.c_str(), true) >= 0;
    benchmark::DoNotOptimize(found);
  }
  Finish(state, found);
}

void Het(benchmark::State& state) {
  const Archive& archive = TheTables().het;
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const std::string& name : TheNames().asked)
      found += HETFind(*archive.het, HETNameHash(name.c_str()), *archive.bet) >= 0;
    benchmark::DoNotOptimize(found);
  }
  Finish(state, found);
}

void UnorderedMap(benchmark::State& state) {
  const Map& map = TheMap();
  size_t found = 0;
  std::string key;
  for (auto _ : state) {
    found = 0;
    for (const std::string& name : TheNames().asked) found += map.find(Fold(name, &key)) != map.end();
    benchmark::DoNotOptimize(found);
  }
  Finish(state, found);
}

// Alternating the sides over several repetitions evens out clock changes; the best run counts.
BENCHMARK(Classic)->Name("lookup/classic")->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(3);
BENCHMARK(Het)->Name("lookup/het")->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(3);
BENCHMARK(UnorderedMap)->Name("lookup/unordered_map")->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TheTables();  // build the inputs before the first timing
  TheMap();
  BestRate reporter("items_per_second");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double theirs = reporter.best["lookup/unordered_map"];
  for (const char* side : {"classic", "het"}) {
    const double ours = reporter.best[std::string("lookup/") + side];
    if (ours > 0 && theirs > 0)
      std::printf("name lookup %s ratio %.2f (ours %.1f M/s, std::unordered_map %.1f M/s)\n", side, ours / theirs,
                  ours / 1e6, theirs / 1e6);
  }
  return 0;
}
