// Stand-in for the installed game of the demo product: says that it ran, with what, and exits.
// Started by the installer after an install, its output may go nowhere: with GRAVOK_DEMO_LOG set
// it also appends the line to that file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  std::string line = "Gravok II (demo) started";
  for (int i = 1; i < argc; ++i) line += std::string(" [") + argv[i] + "]";
  std::printf("%s\n", line.c_str());
  if (const char* log = std::getenv("GRAVOK_DEMO_LOG"); log && *log) {
    if (FILE* file = std::fopen(log, "a")) {
      std::fprintf(file, "%s\n", line.c_str());
      std::fclose(file);
    }
  }
  return argc > 1 && std::strcmp(argv[1], "--fail") == 0 ? 3 : 0;
}
