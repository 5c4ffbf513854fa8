// Stand-in for the installed game of the demo product: says that it ran, with what, and exits.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  std::printf("Gravok II (demo) started");
  for (int i = 1; i < argc; ++i) std::printf(" [%s]", argv[i]);
  std::printf("\n");
  return argc > 1 && std::strcmp(argv[1], "--fail") == 0 ? 3 : 0;
}
