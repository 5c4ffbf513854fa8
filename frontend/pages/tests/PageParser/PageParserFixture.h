// The ground of the page parser's tests: the runtime's fixture with page files in a temporary
// data folder that a locator of the test's own resolves (statuses scripted by name), fake pictures
// sized by their names ("box_20x30.png" is 20 x 30, any other 10 x 10) and counted as they load,
// texts 10 pixels a character and 16 high, a recording install starter, usage report and fitting
// hooks, and the parser installed as the runtime's page loader.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Pages/PageParser.h"
#include "Corvanta/Frontend/Pages/Test/PageParserTesting.h"
#include "Corvanta/Frontend/Pages/Test/PageTextTesting.h"
#include "Corvanta/Frontend/Resources/ResourceCache.h"
#include "Corvanta/Frontend/Resources/Test/ResourceCacheTesting.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Support/PagesFixture.h"

namespace Corvanta::Frontend::Test {

using Installer::InstallerStatus;

// Finds names below its root (either separator); hands back any other name unchanged, as the
// installer's locator does.
class FolderLocator final : public Installer::DataFileLocator {
 public:
  std::string ResolveDataPath(const char* name, InstallerStatus& status, bool) override {
    asked.push_back(name);
    auto scripted = statuses.find(name);
    if (scripted != statuses.end()) {
      status.Merge(scripted->second);
      if (status.level >= InstallerStatus::kError) return "";
    }
    const std::string posix = Installer::PathToPosix(name);
    const std::string full = root + "/" + posix;
    struct stat info;
    return ::stat(full.c_str(), &info) == 0 ? full : posix;
  }
  std::string FindInstallCDDataFile(ArchiveHandle, const char*) override { return ""; }

  std::string root;
  std::map<std::string, InstallerStatus> statuses;
  std::vector<std::string> asked;
};

class RecordingReport final : public Installer::UsageReport {
 public:
  void ReportPageStage(const char* path) override { stages.push_back(path); }
  std::vector<std::string> stages;
};

struct FitCall {
  bool path;
  Vector2I maximum;
  std::string text;
};

class PageParserFixture : public PagesTest {
 protected:
  PageParserFixture() {
    locator.root = temp.Path() + "/data";
    ::mkdir(locator.root.c_str(), 0700);
    Installer::SetDataFileLocator(&locator);
    Installer::SetUsageReport(&report);
    Loaded().clear();
    Installs().clear();
    Fits().clear();
    Testing::SetImageLoader(&LoadFake);
    Testing::SetTextMeasure(&Measure);
    Testing::SetInstallStarter([](const char* options) { Installs().push_back(options); });
    InstallPageParser();
  }
  ~PageParserFixture() override {
    ui.ClearPage();  // the pictures go back before the cache lets them go
    ResourceCache::ClearImages();
    Testing::SetImageLoader(nullptr);
    Testing::SetTextMeasure(nullptr);
    Testing::SetInstallStarter(nullptr);
    SetPageParserHooks({});
    Installer::SetUsageReport(nullptr);
    Installer::SetDataFileLocator(nullptr);
    Installer::PageLocalization.Clear();
    Installer::PageVisuals.Clear();
  }

  // The names the fake loader was asked for, in order.
  static std::vector<std::string>& Loaded() {
    static std::vector<std::string> names;
    return names;
  }
  static std::vector<std::string>& Installs() {
    static std::vector<std::string> options;
    return options;
  }
  static std::vector<FitCall>& Fits() {
    static std::vector<FitCall> calls;
    return calls;
  }
  static std::unique_ptr<Image> LoadFake(const char* name) {
    Loaded().push_back(name);
    Vector2I size{10, 10};
    const char* base = std::strrchr(name, '/');
    if (const char* mark = std::strchr(base ? base : name, '_')) (void)std::sscanf(mark, "_%dx%d", &size.x, &size.y);
    return std::make_unique<FakeImage>(size);
  }
  static Vector2I Measure(Font*, const char* text, float) { return {int32_t(10 * std::strlen(text)), 16}; }
  // The fitting hooks record their call and cut the text to the room.
  void RecordFits() {
    PageHooks hooks = GetPageHooks();
    hooks.fitText = [](Vector2I maximum, Font*, float, std::string& text, const char* suffix) {
      Fits().push_back({false, maximum, text});
      text = text.substr(0, size_t(maximum.x / 10) - 3) + suffix;
      return true;
    };
    hooks.fitPathLabel = [](Vector2I maximum, Font*, float, std::string& path) {
      Fits().push_back({true, maximum, path});
      path = path.substr(0, size_t(maximum.x / 10));
      return true;
    };
    SetPageHooks(hooks);
  }

  // A file of the data folder (made with its folders' parent existing).
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = locator.root + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (file) {
      std::fwrite(text.data(), 1, text.size(), file);
      std::fclose(file);
    }
    return path;
  }
  // A page of those elements, inside a page element of no attributes.
  std::string WritePage(const std::string& name, const std::string& elements) {
    return Write(name, "<page>" + elements + "</page>");
  }
  InstallerStatus Load(const std::string& elements) {
    WritePage("p.xml", elements);
    return LoadPage(ui, "p.xml");
  }
  Widget* Only() {
    EXPECT_EQ(ui.Widgets().size(), 1u);
    return ui.Widgets().empty() ? nullptr : ui.Widgets().front().get();
  }
  size_t Sheets() const { return bridge.Calls("ShowErrorSheet").size(); }

  FolderLocator locator;
  RecordingReport report;
};

}  // namespace Corvanta::Frontend::Test
