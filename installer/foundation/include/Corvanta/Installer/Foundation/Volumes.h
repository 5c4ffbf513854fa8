// Folder access and volumes: the access test of a folder, the repair of the install folder's
// permissions, the mounted volumes and the discs among them (volumes on removable whole media),
// ejecting the product's discs, and the pseudo-random numbers that name temporary objects.
//
// Volumes come from the platform's volume provider (Corvanta/Platform/Volumes.h). Every function
// may be called from any thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

// Two steps of the classic linear congruential generator; for unique names only, never secrets.
uint32_t Random32();

// Access flags, combinable.
constexpr int kAccessReadable = 1;
constexpr int kAccessWritable = 2;
constexpr int kAccessExecutable = 4;
// True when every requested kind of access to the path (file-system form) is granted to this
// process. A path that is not writable counts as writable when the probe folder
// "<path>.temp_827236_" can be made (and is removed again): inside a folder named with a trailing
// separator, else beside the path.
[[nodiscard]] bool CheckPathAccess(const char* path, int flags);
// After an install: makes the install folder accessible when it is not writable. *status is OK,
// or a WARNING "Could not set permissions for folder %s" when the folder stays inaccessible.
void SetFolderPermissions(InstallerStatus* status);
// Gives the folder's owner read, write and search permission unless it has them; no other bit
// changes. False when the folder cannot be examined or changed.
[[nodiscard]] bool MakeFolderAccessible(const char* folder);

// A mounted volume by the reference its enumeration gave: its mount path followed by '/', or ""
// when no such volume is mounted.
std::string GetVolumeRootPath(int32_t volume);
// The device (a kernel block-device name such as "sr0" or "sdb1") is, or is part of, removable media.
[[nodiscard]] bool IsWholeEjectableMedia(const char* device);
// Calls back for each disc volume in mount order with its reference, its name and the context;
// a callback answering true ends the enumeration.
using DiscVolumeCallback = bool (*)(int32_t volume, const char* name, void* context);
void EnumerateDiscVolumes(DiscVolumeCallback callback, void* context);
// The path (file-system form) lies on a disc volume; false for a path that does not exist.
[[nodiscard]] bool IsPathOnDisc(const char* path);

// The mount path (backslash form, trailing backslash) of the first disc volume whose name equals
// volumeName ignoring case ("" matches any) and on which relativePath (either form; "" is not
// tested) names a regular file; "" when there is none. A relative path that is absolute or
// climbs out with ".." matches nothing.
std::string FindDiscVolume(const char* volumeName, const char* relativePath);

// The product's disc volume names (compared ignoring case): only they are ever ejected. The
// default is the product's six discs "Gravok II Disc 1" to "Gravok II Disc 6".
void SetProductDiscNames(std::vector<std::string> names);
std::vector<std::string> GetProductDiscNames();
// Ejects every mounted disc volume named like one of the product's discs (so that a wrong disc
// of the product comes out); other volumes and media are never touched. Failures are ignored: a
// disc in use stays in. The disc being asked for (keepVolume, with keepCheckFile on it as
// FindDiscVolume tests it) stays in: it may have come in since the request last looked.
void EjectDiscs(const char* keepVolume = nullptr, const char* keepCheckFile = nullptr);

// Kept for the start-up code: it does nothing. Files and folders are created under the user's
// creation mask; clearing it would make everything the installer creates writable for everyone.
void ClearUmask();

}  // namespace Corvanta::Installer
