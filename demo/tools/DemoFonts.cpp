/*
 * Reads each face whole and appends it only once read, so a failure on the second face leaves the
 * first in the tome.
 */
#include "DemoFonts.h"

namespace DemoTools::Fonts {

bool Add(const std::string& folder, std::vector<Product::Entry>* tome, std::string* error) {
  for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
    Product::Entry entry{std::string("InstallCD\\ALL\\") + kFolder + face, Product::Storage::kZlib, {}};
    if (!Product::ReadFile(folder + "/" + face, &entry.data, error)) return false;
    tome->push_back(std::move(entry));
  }
  return true;
}

}  // namespace DemoTools::Fonts
