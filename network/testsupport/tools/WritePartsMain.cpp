// corvanta-write-parts: writes a file in the chunked server layout of streamed files, as part files
// FOLDER/NAME.0, FOLDER/NAME.1 ... whose blocks each carry the 32-hex MD5 of their data.
//   corvanta-write-parts FILE BLOCK_SIZE PART_SIZE FOLDER
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Corvanta/Network/Test/TestServer.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: corvanta-write-parts FILE BLOCK_SIZE PART_SIZE FOLDER\n");
    return 2;
  }
  const std::string file = argv[1], folder = argv[4];
  const long long block = std::atoll(argv[2]), part = std::atoll(argv[3]);
  if (block <= 0 || part <= 0 || part % block != 0 || part > 0x7FFFFFFF) {
    std::fprintf(stderr, "corvanta-write-parts: the part size must be a whole number of blocks\n");
    return 2;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "corvanta-write-parts: cannot read %s\n", file.c_str());
    return 1;
  }
  std::ostringstream data;
  data << in.rdbuf();
  const std::string name = file.substr(file.find_last_of('/') + 1);
  if (!Corvanta::Network::Test::WritePartFiles(folder, name, data.str(), int32_t(block), int32_t(part))) {
    std::fprintf(stderr, "corvanta-write-parts: cannot write the parts of %s into %s\n", name.c_str(), folder.c_str());
    return 1;
  }
  return 0;
}
