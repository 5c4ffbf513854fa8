// The user a root process is acting for.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "Corvanta/Platform/Spawn.h"

namespace Corvanta::Platform {
namespace {

// A whole decimal number that fits an id; anything else is not an id.
bool ParseId(const char* text, unsigned long* out) {
  // strtoul would skip leading spaces and accept a sign, turning "-1" into a huge number, so the
  // first character must be a digit.
  if (!text || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 10);
  // errno catches overflow and *end catches trailing text such as "12x". The largest 32-bit value
  // is refused because as an id it is -1, which calls such as chown take as "leave unchanged".
  if (errno || *end || value >= 0xFFFFFFFFul) return false;
  *out = value;
  return true;
}

bool LookUpAccount(uid_t uid, UserIdentity* out, gid_t* primary) {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // ERANGE means the buffer was too small for the entry; it doubles until it reaches 1 MiB.
  while (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (!found) return false;
  out->name = entry.pw_name;
  out->home = entry.pw_dir ? entry.pw_dir : "";
  *primary = entry.pw_gid;
  return true;
}

// count goes in as the room available and comes back as the number of groups. With 40 groups the
// first call fails at 32, the vector grows to 40 and the second call fills it. Beyond 65536 only
// gid is kept.
std::vector<gid_t> GroupsOf(const std::string& name, gid_t gid) {
  int count = 32;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  while (getgrouplist(name.c_str(), gid, groups.data(), &count) < 0) {
    // If the failed call did not raise count, doubling makes sure the loop still advances.
    if (count <= int(groups.size())) count = int(groups.size()) * 2;
    if (count > 65536) return {gid};
    groups.resize(size_t(count));
  }
  groups.resize(size_t(count));
  return groups;
}

}  // namespace

// kNone means there is no other user to act for; kUnresolvable means one was named but cannot be
// established. A non-empty SUDO_UID wins over PKEXEC_UID, and out is written only on kFound.
InvokingUser FindInvokingUser(UserIdentity* out) {
  if (geteuid() != 0) return InvokingUser::kNone;
  const char* sudoUid = std::getenv("SUDO_UID");
  const char* pkexecUid = std::getenv("PKEXEC_UID");
  const char* uidText = sudoUid && *sudoUid ? sudoUid : pkexecUid && *pkexecUid ? pkexecUid : nullptr;
  if (!uidText) return InvokingUser::kNone;
  unsigned long uid = 0;
  if (!ParseId(uidText, &uid)) return InvokingUser::kUnresolvable;
  if (uid == 0) return InvokingUser::kNone;

  UserIdentity user;
  user.uid = uid_t(uid);
  gid_t primary = 0;
  bool known = LookUpAccount(user.uid, &user, &primary);
  unsigned long gid = 0;
  // SUDO_GID counts only when the uid came from SUDO_UID too; otherwise user and group could come
  // from different callers.
  const char* gidText = sudoUid && *sudoUid ? std::getenv("SUDO_GID") : nullptr;
  if (gidText && *gidText) {
    if (!ParseId(gidText, &gid)) return InvokingUser::kUnresolvable;
    user.gid = gid_t(gid);
  } else if (known) {
    user.gid = primary;
  } else {
    return InvokingUser::kUnresolvable;
  }
  if (user.gid == 0) return InvokingUser::kUnresolvable;  // never leave the child in root's group
  // A uid without an account gets this far only with a valid SUDO_GID. Its name and home stay
  // empty, and its one group is that gid.
  user.groups = known ? GroupsOf(user.name, user.gid) : std::vector<gid_t>{user.gid};
  if (out) *out = user;
  return InvokingUser::kFound;
}

}  // namespace Corvanta::Platform
