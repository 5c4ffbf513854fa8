// Facts about the machine and the running application, and a few operating-system services
// behind plain functions: processor and memory figures, the application bundle, the user's
// folders, the argument vector with its saved-arguments file, and the running-process search.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Corvanta::System {

struct CpuInfo {
  uint32_t model;
  uint32_t extendedModel;
  uint32_t family;
  uint32_t extendedFamily;
  uint32_t stepping;
  uint32_t signature;
  uint32_t one;  // always 1
  uint32_t features;
  uint32_t physicalProcessors;
  uint32_t logicalProcessors;
  uint32_t packages;
};

// Processor feature bits; no other bit is ever set.
constexpr uint32_t kFeatureMMX = 0x02;
constexpr uint32_t kFeatureSSE = 0x04;
constexpr uint32_t kFeatureSSE2 = 0x10;
constexpr uint32_t kFeatureAltiVec = 0x20;
constexpr uint32_t kFeatureSSE3 = 0x80;
constexpr uint32_t kFeatureSSE4 = 0x100;

uint32_t GetLogicalCpuCount();
uint32_t GetCpuFeatures();
uint32_t GetCpuPackageCount();
[[nodiscard]] bool GetCpuInfo(CpuInfo* out);
uint64_t GetCpuFrequency();   // hertz, 0 when unknown
uint64_t GetPhysicalMemory();  // bytes, 0 when unknown

// The application bundle: the <Name>.app folder around the executable, else the executable's
// own folder. False (with an error record) when the path does not fit into the buffer.
[[nodiscard]] bool GetMainBundlePath(char* buffer, int32_t capacity);
// The bundle of an executable path (see GetMainBundlePath).
std::string BundlePathOfExecutable(const std::string& executable);
// The shared user-data folder (CORVANTA_SHARED_DIR, else /var/lib/corvanta, created 0755).
// Needs a capacity of at least 1024.
[[nodiscard]] bool GetFolderPath(char* buffer, int32_t capacity);

// The folder that holds the application bundle, ending with '/'. SetBundleParentOverride
// replaces it.
[[nodiscard]] bool GetBundleParentFolder(std::string* out);
// Empty text removes the override.
void SetBundleParentOverride(const char* folder);

// The base of the log files and of the "Errors" folder, ending with '/': the user's state folder's
// "corvanta" (never the program's own folder, which may be a disc, a system folder or a build
// tree). CORVANTA_LOG_DIR, or SetLogFolderOverride before it, replaces it. Not created here.
[[nodiscard]] bool GetLogFolder(std::string* out);
// Empty text removes the override.
void SetLogFolderOverride(const char* folder);

// The user's folders of the platform mapping; CORVANTA_HOME replaces the home folder (and then the
// XDG variables are ignored, so that tests never reach the real ones).
enum class Folder {
  kPreferences,         // ${XDG_CONFIG_HOME:-~/.config}
  kApplicationSupport,  // ${XDG_DATA_HOME:-~/.local/share}
  kDesktop,             // XDG_DESKTOP_DIR of ~/.config/user-dirs.dirs, else ~/Desktop
  kTemporary,           // ${TMPDIR:-/var/tmp}/corvanta-<uid>, created 0700 and checked to be ours
  kSharedUserData,      // as GetFolderPath
  kHome,                // CORVANTA_HOME, else HOME, else the user's entry in the password database
  kRuntime,             // $XDG_RUNTIME_DIR when it is a private folder of ours, else as kTemporary
  kState,               // ${XDG_STATE_HOME:-~/.local/state}
};
// The path without a trailing '/'. Only kTemporary, kRuntime and kSharedUserData are created when
// missing.
[[nodiscard]] bool GetUserFolder(Folder folder, std::string* out);

// Arguments: one pointer per argument into `text`, where every argument is followed by a zero
// byte. The pointers stay valid while the list is unchanged.
struct ArgumentList {
  std::vector<char*> pointers;
  std::vector<char> text;
};
void GetArguments(ArgumentList* list);

// Saved arguments: application path -> arguments separated by "\n". The file belongs to the
// process that saves it and is read by the programs that process starts.
using SavedArguments = std::map<std::string, std::string>;
[[nodiscard]] bool SaveArguments(const SavedArguments& dictionary);
// The same for programs started as another user (by root): the file goes where they look, into
// that user's temporary folder, and belongs to that user.
[[nodiscard]] bool SaveArgumentsForUser(const SavedArguments& dictionary, uint32_t userId, uint32_t groupId);
// The arguments the launching process saved for this application; "" when there are none.
std::string LoadSavedArguments();

// True when a running application of this user (the process's real user) matches: by its bundle
// path being the given path or a folder of it, or (byName) by its bundle name, with or without
// ".app", being the whole given text. Programs outside a bundle are known by their executable's
// path and name.
bool FindRunningProcess(const char* path, uint32_t reserved, uint8_t byName);
// The same among the programs whose real user is the given one.
bool FindRunningProcessOfUser(const char* path, uint8_t byName, uint32_t userId);
// The locations (bundle, else executable path) of the running programs whose real user is the
// given one, read from the process table once; for a caller that tests many paths at a time.
std::vector<std::string> RunningProgramLocations(uint32_t userId);
// The test of FindRunningProcess for one program's location.
bool ProgramLocationMatches(const char* location, const char* path, bool byName);

// Decides once whether programs can be started with their arguments handed over directly (the
// posix_spawn route); when they cannot, the saved-arguments file carries them.
void LookupOpenApplication();
bool OpenApplicationAvailable();

// The operating-system version: the kernel release as three numbers. CORVANTA_OS_VERSION
// ("major.minor.patch") or SetSystemVersionOverride replaces it.
[[nodiscard]] bool GetSystemVersion(int32_t* major, int32_t* minor, int32_t* patch);
void SetSystemVersionOverride(int32_t major, int32_t minor, int32_t patch);  // all -1: none

}  // namespace Corvanta::System
