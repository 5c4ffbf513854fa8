// The fixture of the resource tests: a temporary folder, the log lines captured, and every cache
// and hook of the library put back after each test.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Corvanta/Frontend/Resources/ResourceCache.h"
#include "Corvanta/Frontend/Resources/Test/PictureFixtures.h"
#include "Corvanta/Test/TempDir.h"
#include "Corvanta/Frontend/Resources/Test/FontsTesting.h"
#include "Corvanta/Frontend/Resources/Test/ResourceLogTesting.h"
#include "Corvanta/Frontend/Resources/Test/ResourceCacheTesting.h"
#include "Corvanta/Frontend/Resources/Test/TextImagesTesting.h"

namespace Corvanta::Frontend::Test {

class ResourcesTest : public Corvanta::Test::TempDirTest {
 protected:
  ResourcesTest() {
    Lines().clear();
    Testing::SetResourceLogSink([](const char* line) { Lines().push_back(line); });
  }
  ~ResourcesTest() override {
    ResourceCache::ClearFonts();
    ResourceCache::ClearImages();
    ResourceCache::ClearFiles();
    Testing::ClearTextImages();
    Testing::SetTextImageCacheLimit(0);
    Testing::SetImageLoader(nullptr);
    Testing::SetUIFileLimit(0);
    Testing::SetFallbackFontPath(nullptr);
    Testing::SetResourceLogSink(nullptr);
  }

  // The log lines written since the test began.
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }

  // Writes the bytes to the name below the temporary folder; its path.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = temp.Join(name);
    EXPECT_TRUE(WriteBytes(path, bytes)) << path;
    return path;
  }
};

}  // namespace Corvanta::Frontend::Test
