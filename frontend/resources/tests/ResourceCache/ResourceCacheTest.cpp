/*
 * Checks how the resource cache finds, shares, keeps and forgets pictures, fonts and raw files.
 * Some tests load real files from the temporary folder; others install a fake picture loader that
 * records each name it is asked for, so the number of names is the number of real loads. The
 * fake's mode and names live in one static object, which the fixture's constructor resets before
 * each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Frontend/Resources/Font.h"
#include "Corvanta/Frontend/Resources/ResourceCache.h"
#include "Support/ResourcesFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

// What the counting fake loader does next, and what it was asked.
struct Loads {
  // kShared and kExclusive choose how the made picture answers TryAcquire; kFail makes the loader
  // return null.
  enum Mode { kShared, kExclusive, kFail } mode = kShared;
  std::vector<std::string> names;
};
Loads& Recorded() {
  // The loader is installed as a plain function and can capture nothing, so its state is reached
  // through this static.
  static Loads loads;
  return loads;
}

// A one-pixel picture whose only real behaviour is its ownership. A shared one can be acquired any
// number of times; an exclusive one is refused from its first TryAcquire until Release.
class FakeImage final : public Image {
 public:
  explicit FakeImage(bool shared) : shared_(shared) {}
  Vector2I GetSize() override { return {1, 1}; }
  const uint8_t* GetPixels() override { return pixel_; }
  uint32_t GetBitsPerPixel() override { return 32; }
  bool IsFinished() override { return true; }
  void Restart() override {}
  bool Update() override { return false; }
  void Stop() override {}
  bool TryAcquire() override {
    if (shared_) return true;
    if (inUse_) return false;
    inUse_ = true;
    return true;
  }
  void Release() override { inUse_ = false; }

 private:
  bool shared_;
  bool inUse_ = false;
  uint8_t pixel_[4] = {};
};

std::unique_ptr<Image> CountingLoader(const char* name) {
  Loads& loads = Recorded();
  // The name is recorded before the mode is looked at, so failed loads count too.
  loads.names.push_back(name);
  if (loads.mode == Loads::kFail) return nullptr;
  return std::make_unique<FakeImage>(loads.mode == Loads::kShared);
}

class ResourceCacheTest : public ResourcesTest {
 protected:
  // The static outlives a test, so names and mode left by the previous one are dropped here.
  ResourceCacheTest() { Recorded() = {}; }
  void UseCountingLoader(Loads::Mode mode) {
    Recorded().mode = mode;
    Testing::SetImageLoader(CountingLoader);
  }
};

}  // namespace

TEST_F(ResourceCacheTest, AJpegIsSharedAndAPngHasOneInstancePerHolder) {
  const std::string jpeg = Write("backdrop.jpg", EncodeJpeg(Gradient(16, 8)));
  const std::string png = Write("button.png", EncodePng(Pixels(4, 4, 0xFF00FF00u)));
  Image* first = LoadImage(jpeg.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(LoadImage(jpeg.c_str()), first);

  Image* a = LoadImage(png.c_str());
  Image* b = LoadImage(png.c_str());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(a->GetPixels(), b->GetPixels());
  // One entry for the JPEG and one for the PNG: both PNG instances hang under the same name.
  EXPECT_EQ(Testing::ImageCacheEntries(), 2u);
}

TEST_F(ResourceCacheTest, ReleasedInstancesComeBackFirstCreatedFirst) {
  UseCountingLoader(Loads::kExclusive);
  Image* a = LoadImage("button.png");
  Image* b = LoadImage("button.png");
  Image* c = LoadImage("button.png");
  c->Release();
  a->Release();
  // c was released before a, yet a comes back first: the order of creation decides, not the order
  // of release.
  EXPECT_EQ(LoadImage("button.png"), a);
  EXPECT_EQ(LoadImage("button.png"), c);
  Image* d = LoadImage("button.png");
  EXPECT_NE(d, a);
  EXPECT_NE(d, b);
  EXPECT_NE(d, c);
  // Loads for a, b, c and d; taking a and c again called no loader.
  EXPECT_EQ(Recorded().names.size(), 4u);
}

TEST_F(ResourceCacheTest, NamesThatDifferInCaseOrSeparatorsReachOneEntry) {
  UseCountingLoader(Loads::kShared);
  Image* image = LoadImage("Images\\logo.png");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(LoadImage("images/LOGO.png"), image);
  // The loader gets the backslash turned into a slash but the letters' case untouched; case is
  // ignored only when entries are matched.
  EXPECT_EQ(Recorded().names, std::vector<std::string>{"Images/logo.png"});  // as first written
  EXPECT_EQ(Testing::ImageCacheEntries(), 1u);
}

TEST_F(ResourceCacheTest, NamesWithoutALoaderGiveNullAndAddNoEntry) {
  UseCountingLoader(Loads::kShared);
  // The ending must match as a whole and belong to the last part of the path: .jpeg is not .jpg,
  // and the .png in a folder's name does not count. The installed fake changes nothing here, since
  // the ending is judged first.
  for (const char* name : {"photo.jpeg", "anim.gif", "Images\\logo", "folder.png/readme", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(GetImageLoader(name), nullptr);
    EXPECT_EQ(LoadImage(name), nullptr);
  }
  EXPECT_EQ(LoadImage(nullptr), nullptr);
  EXPECT_TRUE(Recorded().names.empty());
  EXPECT_EQ(Testing::ImageCacheEntries(), 0u);
  for (const char* name : {"a.JPG", "a.Png", "a.mng", "a.ogv", "a.OGM"}) EXPECT_NE(GetImageLoader(name), nullptr) << name;
}

TEST_F(ResourceCacheTest, AFailedPictureIsLoadedAgainButFailedFontsAndFilesAreKept) {
  UseCountingLoader(Loads::kFail);
  EXPECT_EQ(LoadImage("broken.png"), nullptr);
  EXPECT_EQ(LoadImage("broken.png"), nullptr);
  EXPECT_EQ(Recorded().names.size(), 2u);
  EXPECT_EQ(Testing::ImageCacheEntries(), 1u);  // the empty entry stays

  const std::string font = temp.Join("Title.ttf");
  const std::string sound = temp.Join("Hover.wav");
  EXPECT_EQ(ResourceCache::FindOrLoadFont(font.c_str()), nullptr);
  const FileRecord* missing = ResourceCache::FindOrLoadFile(sound.c_str());
  // A missing file still yields a record, so callers recognise it by size 0 and null bytes, not by
  // a null pointer.
  EXPECT_EQ(missing->size, 0u);
  EXPECT_EQ(missing->bytes, nullptr);
  ASSERT_EQ(Lines().size(), 2u);  // one line each, naming the file
  EXPECT_NE(Lines()[0].find(font), std::string::npos) << Lines()[0];
  EXPECT_NE(Lines()[1].find(sound), std::string::npos) << Lines()[1];

  // Now the files exist; the caches answer what they answered before, without trying again.
  (void)Write("Title.ttf", {1, 2, 3});
  (void)Write("Hover.wav", {1, 2, 3});
  EXPECT_EQ(ResourceCache::FindOrLoadFont(font.c_str()), nullptr);
  EXPECT_EQ(ResourceCache::FindOrLoadFile(sound.c_str()), missing);
  EXPECT_EQ(missing->size, 0u);
  EXPECT_EQ(Lines().size(), 2u);
}

TEST_F(ResourceCacheTest, AfterTheClearsEverythingIsLoadedAgain) {
  UseCountingLoader(Loads::kShared);
  ASSERT_NE(LoadImage("logo.png"), nullptr);
  const std::string sound = Write("click.wav", {1, 2, 3});
  EXPECT_EQ(ResourceCache::FindOrLoadFile(sound.c_str())->size, 3u);
  const std::string font = Write("Title.ttf", {1, 2, 3});
  // Three bytes are no font; the null is kept, which makes the later success depend on ClearFonts.
  EXPECT_EQ(ResourceCache::FindOrLoadFont(font.c_str()), nullptr);

  (void)Write("click.wav", {1, 2, 3, 4, 5});
  // The fallback font's bytes serve as a valid font file; if it cannot be opened the vector stays
  // empty and the font assertion below fails.
  const std::vector<uint8_t> dejavu = [] {
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(kFallbackFontPath, "rb")) {
      for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(uint8_t(c));
      std::fclose(file);
    }
    return bytes;
  }();
  (void)Write("Title.ttf", dejavu);
  ResourceCache::ClearFonts();
  ResourceCache::ClearImages();
  ResourceCache::ClearFiles();
  EXPECT_EQ(Testing::ImageCacheEntries(), 0u);
  ASSERT_NE(LoadImage("logo.png"), nullptr);
  // One load before the clears and one after.
  EXPECT_EQ(Recorded().names.size(), 2u);
  EXPECT_EQ(ResourceCache::FindOrLoadFile(sound.c_str())->size, 5u);
  Font* loaded = ResourceCache::FindOrLoadFont(font.c_str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetName(), "DejaVuSans-Bold");
}

TEST_F(ResourceCacheTest, AFileAboveTheLimitIsKeptEmptyAndAJpegOrFontAboveItGiveNull) {
  Testing::SetUIFileLimit(100);
  // The limit is inclusive: 100 bytes are kept whole, 101 give an empty record.
  const std::string atLimit = Write("at.wav", std::vector<uint8_t>(100, 1));
  const std::string over = Write("over.wav", std::vector<uint8_t>(101, 1));
  std::vector<uint8_t> jpegBytes = EncodeJpeg(Gradient(64, 64));
  // Guards the premise: a JPEG of 100 bytes or fewer would pass the limit and prove nothing.
  ASSERT_GT(jpegBytes.size(), 100u);
  const std::string jpeg = Write("big.jpg", jpegBytes);
  const std::string font = Write("big.ttf", std::vector<uint8_t>(101, 1));

  EXPECT_EQ(ResourceCache::FindOrLoadFile(atLimit.c_str())->size, 100u);
  EXPECT_EQ(ResourceCache::FindOrLoadFile(over.c_str())->size, 0u);
  EXPECT_EQ(LoadImage(jpeg.c_str()), nullptr);
  EXPECT_EQ(ResourceCache::FindOrLoadFont(font.c_str()), nullptr);
  ASSERT_EQ(Lines().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // Lines come in the order of the refused calls; the file at the limit wrote none.
    const std::string& path = i == 0 ? over : i == 1 ? jpeg : font;
    EXPECT_NE(Lines()[i].find(path), std::string::npos) << Lines()[i];
    EXPECT_NE(Lines()[i].find("Bytes"), std::string::npos) << Lines()[i];  // the size and the limit
  }

  // Setting 0 lifts the test's limit of 100, as the fixture does on teardown; it does not refuse
  // every file.
  Testing::SetUIFileLimit(0);
  EXPECT_NE(LoadImage(jpeg.c_str()), nullptr);  // a JPEG failure is not kept
}

TEST_F(ResourceCacheTest, TheFileCacheServesSeveralThreadsAtOnce) {
  // The install thread plays the disc-swap sound while the main thread plays a page's sounds.
  std::vector<std::string> paths;
  // File i holds i + 1 bytes, so a record's size tells whether it belongs to its path.
  for (int i = 0; i < 200; ++i) paths.push_back(Write("sound" + std::to_string(i) + ".wav", std::vector<uint8_t>(size_t(i) + 1, 7)));
  std::vector<std::vector<const FileRecord*>> seen(4);
  std::vector<std::thread> threads;
  // Each thread fills only its own vector, and seen is not resized while they run, so the test
  // needs no lock. The index is captured by value because the loop goes on changing it.
  for (size_t t = 0; t < seen.size(); ++t)
    threads.emplace_back([&, t] {
      for (const std::string& path : paths) seen[t].push_back(ResourceCache::FindOrLoadFile(path.c_str()));
    });
  // All threads must have ended before their vectors are read.
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    EXPECT_EQ(seen[0][i]->size, i + 1);
    // Equal pointers show that threads racing for one path still end up with a single record.
    for (size_t t = 1; t < seen.size(); ++t) EXPECT_EQ(seen[t][i], seen[0][i]);
  }
}

}  // namespace Corvanta::Frontend::Test
