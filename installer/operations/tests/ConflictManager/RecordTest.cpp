/*
 * Checks what the conflict manager records about a path and how it carries that from pass to pass.
 * The first touch of a path reads the disk, fills one entry per pass up to the one asked for and
 * links the record to its parent folders. Registrations then change the entry of their pass, later
 * passes start from the result, and paths are built from the names along the parent chain. Most
 * tests share one manager and a temporary folder, so they depend on the fixture's reset. Several
 * of them write entries by hand to reach a state without running an install.
 */
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ConflictManager/ConflictManagerFixture.h"
#include "Corvanta/String.h"
#include "Corvanta/Installer/Foundation/Test/VolumesTesting.h"
#include "Corvanta/Installer/Foundation/Volumes.h"

namespace Corvanta::Installer {
namespace {

using RecordTest = ConflictManagerTest;

// The key order is the case-folded order of the whole key, wherever in a long shared folder the
// keys differ and whatever their lengths: a folder before everything inside it.
TEST(RecordKeyOrder, IsTheCaseFoldedOrderOfTheWholeKey) {
  const std::string folder = "\\home\\user\\Games\\Gravok II\\Data\\";
  const std::vector<std::string> keys = {
      "",  folder, folder + "a", folder + "A", folder + "b", folder + "Z", folder + "_", folder + "[",
      folder + "File1.dat", folder + "file1.DAT", folder + "File10.dat", folder + "File1", folder + "FILE2.dat",
      folder + "File1.dat\\x", folder.substr(0, 13) + "Games", folder.substr(0, 7) + "0", "\\", "a", "B", "ab", "aB~",
  };
  const ConflictManager::KeyLess less;
  // Both directions of every pair are compared, and each key with itself. Keys that differ only in
  // case, such as File1.dat and file1.DAT, must be less in neither direction, or a map would hold
  // two records for one path.
  for (const std::string& a : keys)
    for (const std::string& b : keys)
      EXPECT_EQ(less(a, b), String::LessNoCase(a.c_str(), b.c_str())) << '"' << a << "\" < \"" << b << '"';
}

TEST_F(RecordTest, FirstTouchRecordsTheDiskAndItsAncestors) {
  temp.WriteFile("f", "x");
  temp.MakeFolder("d");
  ConflictManager::Object& file = Record("f", 2);
  // Touching at pass 2 makes entries for passes 0, 1 and 2, all with the state found on disk.
  ASSERT_EQ(file.passes.size(), 3u);
  for (const ConflictManager::PassEntry& entry : file.passes) {
    EXPECT_EQ(entry.state, State::ExistingFile);
    EXPECT_EQ(entry.name, "f");
    EXPECT_EQ(entry.uninstall, &UninstallInfo::kNormal);
  }
  EXPECT_FALSE(file.locked);
  EXPECT_TRUE(file.optional);
  EXPECT_TRUE(file.grantEveryone);
  EXPECT_EQ(Entry("d", 0).state, State::ExistingFolder);

  // The chain of ancestors ends at the top root, only touched at pass 0.
  const ConflictManager::Object* folder = file.parent;
  ASSERT_NE(folder, nullptr);
  // The address is compared, and file is used again after more records are added, so insertions
  // must not move existing records.
  EXPECT_EQ(folder, &Record(""));
  // The file was touched at pass 2, but its folder gets an entry for pass 0 only.
  EXPECT_EQ(folder->passes.size(), 1u);
  const ConflictManager::Object* top = folder;
  while (top->parent) top = top->parent;
  EXPECT_EQ(top, &manager.FindOrCreateObject(0, "").second);
  EXPECT_EQ(manager.BuildPathAtPass(0, *top), "");
  // The ancestors have no entry for pass 2, so building the path has to make do with the last
  // entry they have.
  EXPECT_EQ(manager.BuildPathAtPass(2, file), Key("f"));

  // One record per path whatever the letter case; the first touch's case stays.
  EXPECT_EQ(&Record("F"), &file);
  EXPECT_EQ(Record("New", 0).passes[0].name, "New");
  EXPECT_EQ(Record("NEW").passes[0].name, "New");

  // A query of a missing path records it; a registration then finds that record.
  EXPECT_EQ(manager.GetObjectTypeAfterPass(1, (temp.Join("gone") + "/").c_str()), Type::None);
  // This has to come before Entry, which would create the record itself and hide a query that
  // recorded nothing.
  ASSERT_TRUE(Recorded("gone"));
  EXPECT_EQ(Entry("gone", 1).state, State::Absent);
}

TEST_F(RecordTest, VolumeKeysHaveTheVolumeAsTheirRoot) {
  const ConflictManager::Object& file = manager.FindOrCreateObject(0, "\\Volumes\\Disc 1\\a\\b").second;
  const ConflictManager::Object* root = file.parent->parent;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->parent, nullptr);
  // The root's name spans two path components, so the chain from b ends after a and the volume,
  // and joining the names gives the whole key back.
  EXPECT_EQ(root->passes[0].name, "\\Volumes\\Disc 1");
  EXPECT_EQ(manager.BuildPathAtPass(0, file), "\\Volumes\\Disc 1\\a\\b");
}

// Each state: the types before and after its pass, and what the next pass starts from.
TEST_F(RecordTest, StateTableAndCarryingIntoTheNextPass) {
  struct Case {
    const char* name;
    State state;
    Type before, after;
    State next;
  } cases[] = {
      {"Absent", State::Absent, Type::None, Type::None, State::Absent},
      {"DeletedFile", State::DeletedFile, Type::File, Type::None, State::Absent},
      {"NewFile", State::NewFile, Type::None, Type::File, State::ExistingFile},
      {"ReplacedFile", State::ReplacedFile, Type::File, Type::File, State::ExistingFile},
      {"FolderOverFile", State::FolderOverFile, Type::File, Type::Folder, State::ExistingFolder},
      {"ExistingFile", State::ExistingFile, Type::File, Type::File, State::ExistingFile},
      {"DeletedFolder", State::DeletedFolder, Type::Folder, Type::None, State::Absent},
      {"NewFolder", State::NewFolder, Type::None, Type::Folder, State::ExistingFolder},
      {"FileOverFolder", State::FileOverFolder, Type::Folder, Type::File, State::ExistingFile},
      {"ExistingFolder", State::ExistingFolder, Type::Folder, Type::Folder, State::ExistingFolder},
      {"out of range", State(10), Type::None, Type::None, State::Absent},
  };
  // A rule other than the default lets the test tell a carried rule from kNormal; the two are
  // compared by address.
  UninstallInfo rule;
  rule.type = UninstallInfo::skip;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.Reset();
    ConflictManager::Object& object = Record(c.name, 1);
    // The entry is overwritten by hand, so every state is reached with nothing on disk and no
    // registration.
    object.passes[1] = ConflictManager::PassEntry{c.state, &rule, true, true, std::string(c.name) + ".temp"};
    const std::string path = temp.Join(c.name) + "//";  // either separator, trailing ones dropped
    EXPECT_EQ(manager.GetObjectTypeBeforePass(1, path.c_str()), c.before);
    EXPECT_EQ(manager.GetObjectTypeAfterPass(1, path.c_str()), c.after);

    // Pass 2 is derived from pass 1 and pass 3 from pass 2. NewFile therefore becomes ExistingFile
    // and stays so, while DeletedFile becomes Absent and stays so.
    manager.ExtendToPass(3, object);
    ASSERT_EQ(object.passes.size(), 4u);
    for (uint32_t pass : {2u, 3u}) {
      const ConflictManager::PassEntry& carried = object.passes[pass];
      EXPECT_EQ(carried.state, c.next);
      // Where nothing is left after the pass, the rule falls back to the default; the name is kept
      // even then.
      EXPECT_EQ(carried.uninstall, c.next == State::Absent ? &UninstallInfo::kNormal : &rule);
      EXPECT_EQ(carried.name, std::string(c.name) + ".temp");
      // Both flags describe work done in their own pass, so a carried entry starts with them
      // cleared.
      EXPECT_FALSE(carried.created);
      EXPECT_FALSE(carried.removed);
    }
  }
}

TEST_F(RecordTest, PathsAtAndBeforePasses) {
  ASSERT_EQ(manager.AddFile(1, temp.Join("d/f").c_str(), nullptr, ConflictResolution::kReplace, false).level,
            InstallerStatus::kSuccess);
  // Neither d nor f exists, so registering the file makes the folder new as well, and each gets a
  // temporary name.
  const std::string made = Key("d.temp") + "\\f.temp";
  EXPECT_EQ(manager.GetPathAtPass(1, temp.Join("d/f").c_str()), made);
  // Nothing is registered in pass 2, so the path of pass 1 still holds, and it is also the path
  // before pass 2.
  EXPECT_EQ(manager.GetPathAtPass(2, temp.Join("d/f").c_str()), made);
  EXPECT_EQ(manager.GetPathBeforePass(2, temp.Join("d/f").c_str()), made);
  EXPECT_EQ(manager.GetPathBeforePass(1, temp.Join("d/f").c_str()), Key("d\\f"));
  // Nothing precedes pass 0, so the path comes back exactly as given, with its slashes neither
  // converted nor trimmed.
  EXPECT_EQ(manager.GetPathBeforePass(0, "/a/b//"), "/a/b//");
  EXPECT_EQ(manager.GetPathAtPass(0, "/"), "");
}

TEST_F(RecordTest, ChangedInLaterPassAndCreatedFile) {
  temp.WriteFile("old", "x");
  ASSERT_EQ(manager.AddFile(1, temp.Join("new").c_str(), nullptr, ConflictResolution::kReplace, false).level,
            InstallerStatus::kSuccess);
  ASSERT_EQ(manager.AddFolder(1, temp.Join("dir").c_str(), nullptr, ConflictResolution::kReplace, false, true).level,
            InstallerStatus::kSuccess);
  // The entries for passes 1 and 2 give the question below something to look at; without them its
  // answer would prove little.
  Record("old", 2);  // ExistingFile in every pass: no change
  EXPECT_TRUE(manager.IsChangedInLaterPass(0, temp.Join("new").c_str()));
  EXPECT_FALSE(manager.IsChangedInLaterPass(1, temp.Join("new").c_str()));
  EXPECT_EQ(Record("new").passes.size(), 2u) << "the question adds no entries";
  EXPECT_FALSE(manager.IsChangedInLaterPass(0, temp.Join("old").c_str()));

  EXPECT_FALSE(manager.IsCreatedFile(1, temp.Join("new").c_str()));
  // Registration alone leaves the flag clear, so the test sets it by hand.
  Entry("new", 1).created = true;
  Entry("dir", 1).created = true;
  EXPECT_TRUE(manager.IsCreatedFile(1, temp.Join("new").c_str()));
  EXPECT_FALSE(manager.IsCreatedFile(2, temp.Join("new").c_str())) << "created marks its own pass";
  EXPECT_FALSE(manager.IsCreatedFile(1, temp.Join("dir").c_str())) << "a folder is no file";
}

// Temporary names with the generator started from a known value: R1 and R2 stand for its first
// two numbers.
TEST_F(RecordTest, TemporaryNames) {
  constexpr uint32_t kSeed = 0x1234;
  // Drawing the two numbers advances the generator, so each case below seeds it again before
  // registering anything.
  Testing::SetRandomState(kSeed);
  char r1[9], r2[9];
  std::snprintf(r1, sizeof r1, "%08x", unsigned(Random32()));
  std::snprintf(r2, sizeof r2, "%08x", unsigned(Random32()));
  auto expand = [&](std::string name) {
    for (auto [token, value] : {std::pair{"R1", r1}, std::pair{"R2", r2}})
      if (size_t at = name.find(token); at != std::string::npos) name.replace(at, 2, value);
    return name;
  };

  // A candidate is "a.temp", then "a.<random>.temp" until one is free on disk and among the
  // records, whatever the letter case. In the last case a already holds a.temp when a file of that
  // name is registered, and a has to move to a.R1.temp.
  struct Case {
    const char* name;
    std::vector<const char*> onDisk;
    std::vector<const char*> before;  // files registered in pass 1 before "a"
    std::vector<const char*> after;   // and after it
    bool replacedInPass2;
    const char* pass1;  // a's name at pass 1
    const char* pass2;  // and at pass 2
  } cases[] = {
      {"free", {}, {}, {}, false, "a.temp", "a.temp"},
      {"taken on disk", {"a.temp"}, {}, {}, false, "a.R1.temp", "a.R1.temp"},
      {"first random taken too", {"a.temp", "a.R1.temp"}, {}, {}, false, "a.R2.temp", "a.R2.temp"},
      {"dangling link in the way", {"link:a.temp"}, {}, {}, false, "a.R1.temp", "a.R1.temp"},
      {"replaced again in pass 2", {}, {}, {}, true, "a.temp", "a.R1.temp"},
      {"another record's name", {}, {"A.TEMP"}, {}, false, "a.R1.temp", "a.R1.temp"},
      {"a record born on a's name later", {}, {}, {"a.temp"}, false, "a.R1.temp", "a.R1.temp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.Reset();
    std::vector<std::string> made;
    for (const char* name : c.onDisk) {
      const std::string text = expand(name);
      if (text.rfind("link:", 0) == 0) {
        // The target does not exist, so a check that follows links would wrongly find the name
        // free.
        ASSERT_EQ(::symlink("nowhere", temp.Join(text.substr(5)).c_str()), 0);
        made.push_back(temp.Join(text.substr(5)));
      } else {
        made.push_back(temp.WriteFile(text, "user"));
      }
    }
    Testing::SetRandomState(kSeed);
    for (const char* name : c.before)
      ASSERT_EQ(manager.AddFile(1, temp.Join(name).c_str(), nullptr, ConflictResolution::kReplace, false).level,
                InstallerStatus::kSuccess);
    ASSERT_EQ(manager.AddFile(1, temp.Join("a").c_str(), nullptr, ConflictResolution::kReplace, false).level,
              InstallerStatus::kSuccess);
    for (const char* name : c.after)
      ASSERT_EQ(manager.AddFile(1, temp.Join(name).c_str(), nullptr, ConflictResolution::kReplace, false).level,
                InstallerStatus::kSuccess);
    // The file of pass 1 still occupies a.temp, so the replacement in pass 2 needs a name of its
    // own.
    if (c.replacedInPass2) {
      ASSERT_EQ(manager.AddFile(2, temp.Join("a").c_str(), nullptr, ConflictResolution::kReplace, false).level,
                InstallerStatus::kSuccess);
    }
    EXPECT_EQ(manager.GetPathAtPass(1, temp.Join("a").c_str()), Key(expand(c.pass1)));
    EXPECT_EQ(manager.GetPathAtPass(2, temp.Join("a").c_str()), Key(expand(c.pass2)));
    // No two records of the folder share a name on disk at any pass.
    for (uint32_t pass : {1u, 2u}) {
      ConflictManager::PathSet names;
      for (auto& [key, object] : manager.GetObjects()) {
        // Only direct children can collide in one folder. The folder's record already exists here,
        // so looking it up adds nothing to the map being walked.
        if (object.parent == &Record("")) {
          EXPECT_TRUE(names.insert(manager.BuildPathAtPass(pass, object)).second) << key;
        }
      }
    }
    // Reset clears the records but not the disk, and all cases share one folder, so leftovers
    // would take names from the next case.
    for (const std::string& path : made) ASSERT_EQ(::unlink(path.c_str()), 0);
  }
}

TEST_F(RecordTest, SymbolicLinksAreRecordedAsLinks) {
  const std::string outside = temp.MakeFolder("outside");
  temp.MakeFolder("tree");
  ASSERT_EQ(::symlink(outside.c_str(), temp.Join("tree/folder").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", temp.Join("tree/dangling").c_str()), 0);
  // The state follows the link to its target, while IsLink looks at the link itself.
  EXPECT_EQ(Entry("tree/folder", 0).state, State::ExistingFolder) << "the path leads to a folder";
  EXPECT_TRUE(manager.IsLink(Key("tree/folder")));
  EXPECT_EQ(Entry("tree/dangling", 0).state, State::ExistingFile) << "a dangling link still stands in the way";
  EXPECT_TRUE(manager.IsLink(Key("tree/dangling")));
  EXPECT_FALSE(manager.IsLink(Key("outside")));
}

// Queries insert records, so threads that ask at once must not race on the map.
TEST_F(RecordTest, ThreadsMayQueryAtOnce) {
  constexpr int kThreads = 4, kPaths = 100;
  std::vector<std::thread> threads;
  // Each thread counts in its own element, so the counters need no lock, and they are read only
  // after the joins.
  std::vector<int> wrong(kThreads, 0);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPaths; ++i) {
        const std::string own = temp.Join("t" + std::to_string(t) + "/" + std::to_string(i));
        // All threads ask for these same paths, which makes them compete to insert the same
        // records; the paths under t<n> add different records at the same time.
        const std::string shared = temp.Join("shared/" + std::to_string(i));
        if (manager.GetPathAtPass(1, own.c_str()) != PathToWindows(own)) ++wrong[t];
        if (manager.GetObjectTypeAfterPass(2, shared.c_str()) != Type::None) ++wrong[t];
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0);
  size_t below = 0;
  for (auto& [key, object] : manager.GetObjects()) below += key.rfind(Key("") + "\\", 0) == 0;
  // Four threads with 100 files and a folder each give 404 records, and the shared folder with its
  // 100 files adds 101, so 505. A duplicate or lost insertion would change the count.
  EXPECT_EQ(below, size_t(kThreads * (kPaths + 1) + kPaths + 1));  // the t<n> and shared folders too
}

}  // namespace
}  // namespace Corvanta::Installer
