// Page files from outside: the fuzzer's bytes either are the page (when they start with '<') or
// choose a page made of the parser's own element and attribute names, values that probe its
// edges (hostile names, huge numbers, hotkey bytes, the page itself and a page with a slideshow),
// nesting and closing tags. The page is parsed into a runtime over a folder of data files; a
// crash, a leak, a read past a buffer, undefined behaviour or a loop is a finding.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/PageParser.h"
#include "Corvanta/Frontend/Pages/Test/FakeImage.h"
#include "Corvanta/Frontend/Pages/Test/PageParserTesting.h"
#include "Corvanta/Frontend/Pages/Test/PageTextTesting.h"
#include "Corvanta/Frontend/Resources/ResourceCache.h"
#include "Corvanta/Frontend/Resources/Test/ResourceCacheTesting.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Strings.h"

namespace {
namespace F = Corvanta::Frontend;
namespace I = Corvanta::Installer;

constexpr size_t kMaxInputBytes = 16 * 1024;

const char* const kElements[] = {
    "page", "overlay", "launch_app_and_quit", "launch_app_on_page_load", "install_on_page_load",
    "page_redirect_on_page_load", "begin_install", "static_text", "text_entry", "page_link", "radio_button",
    "check_box", "progress_bar", "cancel_install", "sound_play", "slideshow", "slide", "slide_text", "system_button",
    "mask", "preload", "xofn_text", "movie", "path_label", "set_condition", "conditions_reset", "if", "then", "else",
    "blink",
};
const char* const kAttributes[] = {
    "label", "size", "data", "position", "viewport", "text_depress", "text_offset", "hotkey", "font", "color",
    "image", "image_over", "image_text", "next_page", "fade", "align", "cursor_mac", "native_control_size",
    "bound_symbol", "file", "file_optional", "loop", "loop_slideshow", "slide_pacing", "downloadAlpha",
    "maxPixelWidth", "command", "clip", "redirectAfterInstall", "page", "backdrop", "redirect", "title",
    "hitvalue", "icon_region", "regpath", "quit", "delay", "name", "true_condition", "glow",
};
const char* const kValues[] = {
    "pic.png", "show.png", "p.xml", "other.xml", "../p.xml", "/etc/passwd", "C:\\x", "missing.png", "",
    "99999999999", "-2147483648", "2147483647,-2147483648", "10,20", "1,2,3,4", "1e30", "nan", "-1", "x",
    "|\xC3\xA9", "|I", "*", "right", "Center", "G/a/1", "Options/Music", "close", "TOGGLESOUND", "{Key}", "a=b",
    "ffffffffff", "1.5,2,0.5,1",
};

template <size_t N>
const char* Pick(const char* const (&names)[N], uint8_t byte) {
  return names[byte % N];
}

// Each element takes a byte for its name, one for its count of attributes (0 to 3), two for each
// attribute, and one that says whether it closes at once, stays open or closes the last open one.
std::string Generate(const uint8_t* data, size_t size) {
  std::string page = "<page>";
  std::vector<const char*> open;
  size_t at = 0;
  auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  while (at < size) {
    const char* element = Pick(kElements, next());
    page += "<";
    page += element;
    for (int count = next() % 4; count > 0; --count) {
      page += std::string(" ") + Pick(kAttributes, next()) + "=\"";
      page += Pick(kValues, next());
      page += "\"";
    }
    const uint8_t shape = next() % 3;
    if (shape == 1) {
      page += ">";
      open.push_back(element);
    } else {
      page += "/>";
      if (shape == 2 && !open.empty()) {
        page += std::string("</") + open.back() + ">";
        open.pop_back();
      }
    }
  }
  while (!open.empty()) {
    page += std::string("</") + open.back() + ">";
    open.pop_back();
  }
  return page + "</page>";
}

// The data folder: names below it, any other name handed back as the installer's locator does.
class FolderLocator final : public I::DataFileLocator {
 public:
  std::string ResolveDataPath(const char* name, I::InstallerStatus&, bool) override {
    const std::string full = root + "/" + I::PathToPosix(name);
    struct stat info;
    return ::stat(full.c_str(), &info) == 0 ? full : I::PathToPosix(name);
  }
  std::string FindInstallCDDataFile(ArchiveHandle, const char*) override { return ""; }
  std::string root;
};

class SilentSheets final : public I::SheetPresenter {
 public:
  int32_t ShowErrorSheet(const std::vector<I::InstallerStatus>&, const char*, const char*, const char*) override {
    return kFirstButton;
  }
};

void WriteFile(const std::string& path, const std::string& text) {
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
}

struct Ground {
  FolderLocator locator;
  SilentSheets sheets;
  std::string page;
  Ground() {
    char folder[] = "/tmp/corvanta-fuzz-page-XXXXXX";
    if (!::mkdtemp(folder)) std::abort();
    locator.root = folder;
    page = locator.root + "/p.xml";
    for (const char* picture : {"pic.png", "show.png"}) WriteFile(locator.root + "/" + picture, "");
    WriteFile(locator.root + "/other.xml", R"(<page><slideshow image="show.png"/><static_text label="o"/></page>)");
    I::SetDataFileLocator(&locator);
    I::SetSheetPresenter(&sheets);
    F::Testing::SetImageLoader([](const char*) -> std::unique_ptr<F::Image> {
      return std::make_unique<F::Test::FakeImage>(F::Vector2I{20, 10});
    });
    F::Testing::SetTextMeasure(
        [](F::Font*, const char* text, float) { return F::Vector2I{int32_t(7 * std::strlen(text)), 12}; });
    F::Testing::SetInstallStarter([](const char*) {});
    F::InstallPageParser();
  }
  // The folder goes with the run.
  ~Ground() {
    for (const char* name : {"p.xml", "pic.png", "show.png", "other.xml"}) ::unlink((locator.root + "/" + name).c_str());
    ::rmdir(locator.root.c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Ground ground;
  if (size > kMaxInputBytes) return 0;
  const bool raw = size > 0 && data[0] == '<';
  WriteFile(ground.page, raw ? std::string(reinterpret_cast<const char*>(data), size) : Generate(data, size));
  {
    F::InstallerUI ui;
    (void)F::ParsePageFile(ui, ground.page.c_str());
    ui.ClearPage();
  }
  F::ResourceCache::ClearImages();
  return 0;
}
