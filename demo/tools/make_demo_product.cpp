// Build tool of the demo: makes the demo product's archives (DemoProduct.h) in a folder, the
// installer's bootstrap folder, with the tome's generated content (one call per kind below) and
// the product data of the progress-sheet route beside them. With --list it prints, instead, each
// entry's archive, name, size and MD5, and the size and MD5 of what the update makes of the
// patched files: the values the file list names.
#include <cstdio>
#include <cstring>
#include <string>

#include "DemoFonts.h"
#include "DemoMedia.h"
#include "DemoPictures.h"
#include "DemoProduct.h"
#include "DemoSkins.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: make_demo_product --product DIR --payload DIR --game FILE --fonts DIR\n"
               "                         (--out DIR [--streamed-data] | --list)\n"
               "       writes the demo product's archives into DIR (with --streamed-data only the data\n"
               "       archive, in the streamed form: version 3 with raw-chunk MD5s), or lists their entries;\n"
               "       --fonts names the folder of DejaVu Sans (fonts-dejavu-core)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  DemoTools::Product::Sources sources;
  std::string out, fonts;
  bool list = false, streamed = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const bool hasValue = i + 1 < argc;
    if (option == "--product" && hasValue) sources.product = argv[++i];
    else if (option == "--payload" && hasValue) sources.payload = argv[++i];
    else if (option == "--game" && hasValue) sources.game = argv[++i];
    else if (option == "--out" && hasValue) out = argv[++i];
    else if (option == "--fonts" && hasValue) fonts = argv[++i];
    else if (option == "--list") list = true;
    else if (option == "--streamed-data") streamed = true;
    else return Usage();
  }
  if (sources.product.empty() || sources.payload.empty() || sources.game.empty() || fonts.empty() ||
      out.empty() == !list)
    return Usage();

  std::string error;
  // The tome's generated content, one kind a call.
  if (!DemoTools::Pictures::Add(&sources.generated, &error) ||
      !DemoTools::Fonts::Add(fonts, &sources.generated, &error) || !DemoTools::Skins::Add(&sources.generated, &error) ||
      !DemoTools::Media::Add(&sources.generated, &error)) {
    std::fprintf(stderr, "make_demo_product: %s\n", error.c_str());
    return 1;
  }
  if (list) {
    std::vector<DemoTools::Product::Archive> archives;
    if (!DemoTools::Product::Describe(sources, &archives, &error)) {
      std::fprintf(stderr, "make_demo_product: %s\n", error.c_str());
      return 1;
    }
    for (const auto& archive : archives)
      for (const auto& entry : archive.entries)
        std::printf("%s\t%s\t%zu\t%s\n", archive.fileName.c_str(), entry.name.c_str(), entry.data.size(),
                    DemoTools::Product::Md5Hex(entry.data).c_str());
    // What the update's patches make of the data they apply to.
    for (const auto& archive : archives)
      for (const auto& entry : archive.entries) {
        DemoTools::Product::Bytes updated;
        if (entry.name == "Data\\Levels.txt") updated = DemoTools::Product::LevelsUpdate(entry.data);
        else if (entry.name == "Data\\Maps.dat") updated = DemoTools::Product::MapsUpdate();
        else if (entry.name == "ReadMe.txt") updated = DemoTools::Product::ReadMeUpdate(entry.data);
        else continue;
        std::printf("new\t%s\t%zu\t%s\n", entry.name.c_str(), updated.size(),
                    DemoTools::Product::Md5Hex(updated).c_str());
      }
    return 0;
  }
  if (!(streamed ? DemoTools::Product::BuildStreamedData(sources, out, &error)
                 : DemoTools::Product::Build(sources, out, &error) &&
                       DemoTools::Product::WriteProgressSheetProductData(sources, out, &error))) {
    std::fprintf(stderr, "make_demo_product: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
