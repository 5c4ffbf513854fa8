/* A small program that the program-launching tests start. Its options run in order:
 *   --write FILE   writes every argument (argv[0] too), each followed by a zero byte, to FILE (complete or not at all)
 *   --ids FILE     writes "uid gid euid egid" to FILE
 *   --cwd FILE     writes the working folder to FILE
 *   --lines N      prints N lines to standard output
 *   --linger FILE  leaves a process behind that keeps standard output open for 60 s; its id goes to FILE
 *   --sleep MS     sleeps
 *   --exit CODE    exits with CODE
 * Any other argument is only written by --write. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

static void SleepMs(long ms) {
  struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0) {
  }
}

static int WriteWhole(const char* path, const char* text, size_t size) {
  char temporary[4096];
  if (snprintf(temporary, sizeof temporary, "%s.partial", path) >= (int)sizeof temporary) return 0;
  FILE* file = fopen(temporary, "w");
  if (!file) return 0;
  int ok = fwrite(text, 1, size, file) == size;
  ok = fclose(file) == 0 && ok;
  return ok && rename(temporary, path) == 0;
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* option = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : NULL;
    if (!value) break;
    if (strcmp(option, "--write") == 0) {
      size_t size = 1;
      for (int j = 0; j < argc; ++j) size += strlen(argv[j]) + 1;
      char* text = calloc(size, 1);
      if (!text) return 70;
      size_t used = 0;
      for (int j = 0; j < argc; ++j) {
        size_t length = strlen(argv[j]) + 1;
        memcpy(text + used, argv[j], length);
        used += length;
      }
      int ok = WriteWhole(value, text, used);
      free(text);
      if (!ok) return 71;
    } else if (strcmp(option, "--ids") == 0) {
      char text[128];
      snprintf(text, sizeof text, "%u %u %u %u\n", (unsigned)getuid(), (unsigned)getgid(), (unsigned)geteuid(),
               (unsigned)getegid());
      if (!WriteWhole(value, text, strlen(text))) return 72;
    } else if (strcmp(option, "--cwd") == 0) {
      char folder[4096];
      if (!getcwd(folder, sizeof folder - 1)) return 73;
      strcat(folder, "\n");
      if (!WriteWhole(value, folder, strlen(folder))) return 73;
    } else if (strcmp(option, "--lines") == 0) {
      long count = atol(value);
      for (long n = 0; n < count; ++n) printf("line %ld of the launch helper's output\n", n);
      fflush(stdout);
    } else if (strcmp(option, "--linger") == 0) {
      pid_t child = fork();
      if (child < 0) return 74;
      if (child == 0) {
        SleepMs(60000);
        _exit(0);
      }
      char text[32];
      snprintf(text, sizeof text, "%d\n", (int)child);
      if (!WriteWhole(value, text, strlen(text))) return 74;
    } else if (strcmp(option, "--sleep") == 0) {
      SleepMs(atol(value));
    } else if (strcmp(option, "--exit") == 0) {
      return atoi(value);
    } else {
      continue;
    }
    ++i;
  }
  return 0;
}
