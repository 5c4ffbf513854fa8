/* Started by pkexec, with administrator rights, in place of the program to run: tells the launcher
 * that the rights were granted, then becomes that program.
 *
 *   corvanta-authorize FIFO PROGRAM [ARGUMENT...]
 *
 * Writes one byte into FIFO (only into a FIFO, never through a link), then executes PROGRAM (an
 * absolute path) with "PROGRAM ARGUMENT..." as its argument vector: no shell, no search of PATH.
 * The FIFO is closed by that exec; when the exec fails its errno value (4 bytes) follows the byte
 * and the helper exits with 127. Any failure before the byte exits with 125, apart from pkexec's
 * own 126 (dismissed) and 127 (refused). */
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kFailedBeforeTheByte = 125, kExecFailed = 127 };

static int WriteAll(int fd, const void* bytes, size_t size) {
  const char* at = bytes;
  while (size > 0) {
    ssize_t wrote = write(fd, at, size);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    at += wrote;
    size -= (size_t)wrote;
  }
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 3 || argv[2][0] != '/') return kFailedBeforeTheByte;
  /* Non-blocking: with no launcher reading any more, the open fails instead of waiting. */
  int fd = open(argv[1], O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return kFailedBeforeTheByte;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return kFailedBeforeTheByte;
  const char granted = 'G';
  if (!WriteAll(fd, &granted, 1)) return kFailedBeforeTheByte;
  execv(argv[2], argv + 2);
  int failure = errno;
  (void)WriteAll(fd, &failure, sizeof failure);
  return kExecFailed;
}
