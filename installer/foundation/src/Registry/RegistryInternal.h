// Shared internals of the registry emulation: the value table, the names of values and files,
// and the escaping of value lines.
#pragma once
#include <cstddef>
#include <map>
#include <set>
#include <string>

#include "Corvanta/Lock.h"
#include "Corvanta/String.h"
#include "Corvanta/ThreadSafety.h"

namespace Corvanta::Installer::Registry {

enum ValueType : int {
  kTypeEmpty = 0,  // removed, or read from a record of an unknown type
  kTypeNumber = 1,
  kTypeString = 2,
  kTypeBytes = 3,
};

struct Value {
  int type = kTypeEmpty;
  int number = 0;
  std::string bytes;  // a string's characters without its terminator, or the bytes
};

struct LessNoCase {
  bool operator()(const std::string& a, const std::string& b) const { return String::LessNoCase(a.c_str(), b.c_str()); }
};

// Table key ("<root name>\<key>\<value name>") -> value.
using ValueTable = std::map<std::string, Value, LessNoCase>;

struct Tables {
  Lock::Mutex mutex;
  ValueTable values GUARDED_BY(mutex);
  std::set<std::string, LessNoCase> loadedFiles GUARDED_BY(mutex);  // read in this run (by requested path)
  std::set<std::string, LessNoCase> unreadableFiles GUARDED_BY(mutex);  // existed, could not be read
  std::set<std::string, LessNoCase> untrustedFiles GUARDED_BY(mutex);  // shared, another user's to change
};
Tables& GetTables();

// The longest table key and file path; longer ones are refused, never cut.
constexpr size_t kMaxNameLength = 1023;

struct Paths {
  std::string tableKey;  // "<root name>\<key>\<value name>"
  std::string filePath;  // "<root folder>/com.corvanta.<first key component>.prefs"
};
// False (with an error record, except for an empty key or name) when the key or value name cannot
// be stored or the root's folder is unknown.
[[nodiscard]] bool SRegBuildPaths(const char* key, const char* valueName, int rootFlags, Paths* out);

// A root by its name at the start of a table key: its base folder and subfolder.
struct Root {
  const char* name;       // "Halcyra", "Local Machine", "Current User"
  const char* subfolder;  // "/Halcyra", "/Corvanta", ""
  bool shared;
};
const Root& RootOfFlags(int rootFlags);
const Root* RootNamed(const std::string& name);  // null for an unknown name
// The folder of the root's files ("" when its base folder cannot be found).
std::string RootFolder(const Root& root);
// The user's preferences folder and the shared folder, each found once; "" when not found.
std::string SRegGetPreferencesFolder();
std::string SRegGetSharedFolder();
// The file name of a first key component; false when the component would name another folder.
[[nodiscard]] bool PreferenceFileName(const std::string& component, std::string* name);
// Whether the root's preference file (its path as resolved) may be read and replaced: a file of the
// shared folder only when the shared folder, the root's folder and the file belong to root or to
// the user the installer runs for and no one else can write them (Trust.h), since another user
// could otherwise name any folder as an earlier install. The user's own files always. False with
// *why saying what failed.
[[nodiscard]] bool IsTrustedPreferenceFile(const Root& root, const std::string& path, std::string* why);
// The file that stands for path: path itself, else one in its folder whose name differs only in
// case (the files of the system this emulation comes from are found ignoring case), else path.
std::string ResolvePreferenceFile(const std::string& path);

// Values of the table, loading the file of the key on its first miss.
Value* SRegFindValue(Tables& tables, const Paths& paths) REQUIRES(tables.mutex);
// Found values are emptied.
Value* SRegFindOrCreateValue(Tables& tables, const Paths& paths) REQUIRES(tables.mutex);

// Value lines: plain bytes (32..127 but '%') as they stand, the rest in '%'-delimited runs of
// upper-case hexadecimal pairs; "%%" is one '%'. Appends the line with its '\n'.
void SRegWriteEscaped(std::string* out, const char* bytes, size_t length);
// Reads a value line from *cursor up to '\n' (consumed) or end; returns the bytes.
std::string SRegReadEscaped(const char** cursor, const char* end);

}  // namespace Corvanta::Installer::Registry
