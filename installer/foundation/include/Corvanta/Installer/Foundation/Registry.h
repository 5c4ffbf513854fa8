// The registry emulation: registry values (a key path, a value name and a string or a number)
// kept in preference files "com.corvanta.<first key component>.prefs", one per root and first
// key component, in the user's preferences folder or in the shared folder of all users.
//
// Values are read from a file the first time a value of it is asked for and not yet known, are
// kept in one table in memory (keys compare ignoring case) and reach their files only at
// SRegFlush. Keys are components separated by '\'. The functions lock one mutex: any thread may
// call them.
#pragma once
#include <cstddef>

namespace Corvanta::Installer {

// Root flags; the bits are tested in this order: 2, then 4, else the current user.
constexpr int kRegistryRootCurrentUser = 1;
constexpr int kRegistryRootHalcyra = 2;       // the shared folder's "Halcyra"
constexpr int kRegistryRootLocalMachine = 4;  // the shared folder's "Corvanta"

// False for an empty key or value name, a key or name that cannot be stored (a line end; a first
// key component with '/' or ".."; more than 1023 characters in all), and for a value that is
// missing or holds no string. Otherwise the string, cut to size - 1 characters and terminated.
[[nodiscard]] bool SRegReadString(const char* key, const char* valueName, int rootFlags, char* buffer, size_t size);
// As SRegReadString for a number; *number is left alone on failure.
[[nodiscard]] bool SRegReadNumber(const char* key, const char* valueName, int rootFlags, int* number);
// False for the keys and names SRegReadString refuses and when the root's folder is unknown.
[[nodiscard]] bool SRegSaveString(const char* key, const char* valueName, int rootFlags, const char* text);
[[nodiscard]] bool SRegSaveNumber(const char* key, const char* valueName, int rootFlags, int number);
// Removes the value, from its file too at the next SRegFlush. Always true.
[[nodiscard]] bool SRegRemoveValue(const char* key, const char* valueName, int rootFlags);
// Rewrites every preference file that holds a value in memory (a file whose values were all
// removed is deleted) and empties the table. Each file is replaced whole; a file that cannot be
// written keeps its old contents. False (with an error record) when a file could not be written.
[[nodiscard]] bool SRegFlush();

}  // namespace Corvanta::Installer
