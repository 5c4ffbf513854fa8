// The demo product as the build made it: its data files load through the installer's own readers
// from the bootstrap archive, its file list parses under both of its branches, and every input the
// file list names lies in the archives it opens, with the digest and size the list gives; the
// update's patches turn the installed data into the new data with the installer's patch code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Corvanta/Archive/SComp.h"
#include "Corvanta/Crypto.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/FileList/FileOperationList.h"
#include "Corvanta/Installer/FileList/OperationRegistry.h"
#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/Ogg.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "Corvanta/Installer/Foundation/XMLParser.h"
#include "Corvanta/Installer/Operations/OperationServices.h"
#include "Corvanta/Installer/Repack/HCUpdate.h"
#include "DemoProduct.h"
#include "LevelUpdate.h"

namespace {

namespace I = Corvanta::Installer;
namespace P = DemoTools::Product;
using P::Bytes;

const std::string kProduct = CORVANTA_DEMO_PRODUCT_DIR;
const std::string kSource = CORVANTA_DEMO_SOURCE_DIR;
constexpr const char* kFileList = "InstallCD\\InstallerFileList\\InstallerFileList.xml";
constexpr uint32_t kJobSizeLimit = 20971520;

Bytes ReadDiskFile(const std::string& path) {
  Bytes bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  uint8_t buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(file);
  return bytes;
}

// One of the product's archives, open for reading while the object lives.
class OpenedArchive {
 public:
  explicit OpenedArchive(const std::string& fileName) : fileName_(fileName) {
    status_ = archive_.Open((kProduct + "/" + fileName).c_str(), 1000, 0);
  }
  ~OpenedArchive() { (void)archive_.Close(); }  // opened for reading: nothing to write back
  bool IsOpen() const { return archive_.IsOpen(); }
  const I::InstallerStatus& Status() const { return status_; }
  ArchiveHandle Handle() const { return archive_.GetHandle(); }
  const std::string& FileName() const { return fileName_; }
  // The entry's bytes; false when the archive has no such entry.
  bool Read(const std::string& name, Bytes* out) const {
    Corvanta::Util::ByteBuffer buffer;
    if (I::VRKFile::ReadEntireFile(name.c_str(), archive_.GetHandle(), buffer).level >= I::InstallerStatus::kWarning)
      return false;
    out->assign(buffer.data(), buffer.data() + buffer.size);
    return true;
  }

 private:
  std::string fileName_;
  I::VRKArchive archive_;
  I::InstallerStatus status_;
};

// The bootstrap folder the file list's installer-relative paths are joined to.
class ProductFolder final : public I::StartupService {
 public:
  std::string GetBootstrapPath() override { return I::PathToWindows(kProduct) + "\\"; }
};

// The printf conversions of a text, in order: '%', flags, width, precision, length, letter.
std::vector<std::string> Conversions(const std::string& text) {
  std::vector<std::string> found;
  for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at)) {
    const size_t end = text.find_first_of("diouxXsfc%", text.find_first_not_of("-+ #0123456789.lh", at + 1));
    if (end == std::string::npos) break;
    found.push_back(text.substr(at, end + 1 - at));
    at = end + 1;
  }
  return found;
}

// ---------------------------------------------------------------------------------------------
// The data files

TEST(DemoProduct, DataFilesLoadFromTheTomeInStartUpOrderWithoutAWarning) {
  OpenedArchive tome(P::kTome);
  ASSERT_TRUE(tome.IsOpen()) << tome.Status().message;
  I::Symbols.Clear();
  struct Row {
    const char* file;
    const char* element;
    I::SymbolTable* table;
    bool clearFirst;
  } rows[] = {
      {"ProductDefs.xml", "product_defs", &I::InstallerProductDefs, true},
      {"Localization.xml", "localization", &I::InstallerLocalization, true},
      {"ProductVariant.xml", "product_data", &I::InstallerProductData, true},
      {"ProductData.xml", "product_data", &I::InstallerProductData, false},
      {"PageLocalization.xml", "localization", &I::PageLocalization, true},
      {"ProductData.xml", "product_data", &I::PageLocalization, false},
      {"PageVisuals.xml", "metrics", &I::PageVisuals, true},
  };
  I::InstallCDDataFiles locator;
  I::SetDataFileLocator(&locator);  // as start-up installs it
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    // Found in the shared folder, not by the bare-name fallback.
    EXPECT_EQ(locator.FindInstallCDDataFile(tome.Handle(), row.file), std::string("InstallCD\\ALL\\") + row.file);
    I::SymbolTableParser parser(*row.table, row.element, row.clearFirst);
    const I::InstallerStatus status = parser.LoadFromPath(tome.Handle(), row.file, false);
    EXPECT_EQ(status.level, I::InstallerStatus::kSuccess) << status.message;
    // Start-up makes the product code a default of Symbols, which picks the product's folders.
    if (row.table == &I::InstallerProductDefs)
      I::Symbols.SetDefault("ProductCode", I::InstallerProductDefs.Expand("{ProductCode}").c_str());
  }

  // What the engine reads from the product data, in the forms it reads them.
  EXPECT_TRUE(I::InstallerProductData.HasSymbol("MacOS_InstallerData"));
  EXPECT_EQ(I::InstallerProductData.Expand("{MacOS_InstallerData}"), "");  // the tome itself
  for (const char* number : {"RequiredSpace", "UIRequiredSpace", "SizeLimitForJob"}) {
    SCOPED_TRACE(number);
    const std::string value = I::InstallerProductData.Expand((std::string("{") + number + "}").c_str());
    EXPECT_TRUE(!value.empty() && value.find_first_not_of("0123456789") == std::string::npos) << value;
  }
  const std::string key = I::InstallerProductData.Expand("{OriginalInstallPathRegistryKey}");
  EXPECT_NE(key.rfind('\\'), std::string::npos) << "a key and a value name: " << key;
  EXPECT_FALSE(I::InstallerProductData.Expand("{LogFileName}").empty());
  EXPECT_EQ(I::InstallerProductData.Expand("{MacOS_SupportedOS}"), "10,3,9");
  EXPECT_EQ(I::PageLocalization.Expand("{LanguageCode}"), I::InstallerProductData.Expand("{ProductLocaleCode}"));

  // The licence and the failure sound are data files of the product too.
  EXPECT_EQ(locator.FindInstallCDDataFile(tome.Handle(), "EULA.html"), "InstallCD\\ALL\\EULA.html");
  Bytes sound;
  EXPECT_TRUE(tome.Read("InstallCD\\ALL\\Audio\\InstallFailed.ogg", &sound));
  Corvanta::Util::ByteBuffer wav;
  EXPECT_TRUE(I::ConvertOggToWav(sound.data(), uint32_t(sound.size()), &wav));
  I::SetDataFileLocator(nullptr);
}

// The product data of the progress-sheet route, which the build writes beside the product: the
// product's own without "ProgressBarInMainWindow" and otherwise the same.
TEST(DemoProduct, TheProgressSheetProductDataLacksOnlyTheMainWindowsProgressBar) {
  const auto load = [](const std::string& path, I::SymbolTable& table) {
    I::SymbolTableParser parser(table, "product_data", true);
    const I::InstallerStatus status = parser.LoadFromFile(path.c_str());
    EXPECT_EQ(status.level, I::InstallerStatus::kSuccess) << path << ": " << status.message;
  };
  load(kSource + "/product/ProductData.xml", I::InstallerProductData);
  ASSERT_TRUE(I::InstallerProductData.HasSymbol(P::kProgressBarInMainWindow));
  const std::string name = I::InstallerProductData.Expand("{ProductName}");
  const std::string space = I::InstallerProductData.Expand("{RequiredSpace}");
  load(CORVANTA_DEMO_PROGRESS_SHEET_PRODUCT_DATA, I::InstallerProductData);
  EXPECT_FALSE(I::InstallerProductData.HasSymbol(P::kProgressBarInMainWindow));
  EXPECT_EQ(I::InstallerProductData.Expand("{ProductName}"), name);
  EXPECT_EQ(I::InstallerProductData.Expand("{RequiredSpace}"), space);
  const Bytes source = ReadDiskFile(kSource + "/product/ProductData.xml");
  const Bytes variant = ReadDiskFile(CORVANTA_DEMO_PROGRESS_SHEET_PRODUCT_DATA);
  EXPECT_LT(variant.size(), source.size());
  EXPECT_GT(variant.size() + 40, source.size());  // one line less
  I::InstallerProductData.Clear();
}

TEST(DemoProduct, EveryMessageTextTakesTheConversionsItsKeyNames) {
  I::SymbolTableParser parser(I::InstallerLocalization, "localization", true);
  ASSERT_EQ(parser.LoadFromFile((kSource + "/product/Localization.xml").c_str()).level, I::InstallerStatus::kSuccess);
  const Bytes file = ReadDiskFile(kSource + "/product/Localization.xml");
  const std::string text(file.begin(), file.end());
  size_t keys = 0;
  // Every line of the element's text that holds a key: not blank, no comment, no tag.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#' || line[first] == '<') continue;
    const std::string key = line.substr(first, line.find_first_of(" \t\r", first) - first);
    SCOPED_TRACE(key);
    ASSERT_TRUE(I::InstallerLocalization.HasSymbol(key.c_str()));
    EXPECT_EQ(Conversions(I::InstallerLocalization.Expand(("{" + key + "}").c_str())), Conversions(key));
    ++keys;
  }
  EXPECT_GT(keys, 50u);
}

// The page parser is not built yet; until then every element of a page must at least be one the
// page format knows, so that the pages load once it is.
class ElementNames final : public I::XMLParser {
 public:
  std::set<std::string> names;

 protected:
  I::InstallerStatus StartDocument() override { return I::InstallerStatus::OK; }
  I::InstallerStatus StartElement(const char* name, const char**) override {
    names.insert(name);
    return I::InstallerStatus::OK;
  }
  I::InstallerStatus CharacterData(const char*, int) override { return I::InstallerStatus::OK; }
  I::InstallerStatus EndElement(const char*) override { return I::InstallerStatus::OK; }
  I::InstallerStatus EndDocument() override { return I::InstallerStatus::OK; }
};

TEST(DemoProduct, PagesUseOnlyElementsOfThePageFormat) {
  const std::set<std::string> known = {
      "page", "overlay", "launch_app_and_quit", "launch_app_bootstrap_and_quit", "launch_app_and_wait",
      "launch_app_on_page_load", "install_on_page_load", "page_redirect_on_page_load", "begin_install",
      "install_again_button", "choose_folder", "browse_folder", "show_eula", "show_eula2", "static_text",
      "text_entry", "vsync", "panel", "file_link", "page_link", "url_link", "radio_button", "check_box",
      "exit_button", "progress_bar", "progress_text", "percent_text", "progress_bar_replacement",
      "progress_text_replacement", "percent_text_replacement", "cancel_install", "sound_play", "sound_stop",
      "slideshow", "slide", "next_slide", "prev_slide", "slide_text", "installing_text", "system_button", "mask",
      "preload", "xofn_text", "movie", "path_label", "set_condition", "set_one_time_condition", "conditions_reset",
      "if", "then", "else"};
  OpenedArchive tome(P::kTome);
  ASSERT_TRUE(tome.IsOpen()) << tome.Status().message;
  for (const char* page : {"InstallerPage.xml", "MainPage.xml", "InstallerInfo.xml", "FindInstall.xml", "Installed.xml",
                           "Installing.xml", "InstallCompletePage.xml"}) {
    SCOPED_TRACE(page);
    ElementNames parser;
    EXPECT_EQ(parser.LoadFromArchive(tome.Handle(), (std::string("InstallCD\\ALL\\") + page).c_str()).level,
              I::InstallerStatus::kSuccess);
    ASSERT_FALSE(parser.names.empty());
    for (const std::string& name : parser.names) EXPECT_TRUE(known.count(name)) << name;
  }
}

// ---------------------------------------------------------------------------------------------
// The file list through the installer's parser

// Until the repack pipeline registers its operation, repack elements are recorded by this test's
// own class, so that the rest of the list is judged on its own.
class RecordedRepack final : public I::FileOperation {
 public:
  // Each repack element's attribute values, in the order parsed.
  static std::vector<std::vector<std::string>>& Recorded() {
    static std::vector<std::vector<std::string>> recorded;
    return recorded;
  }
  static I::InstallerStatus Create(I::FileOperation** place, const char* const* attributes) {
    std::vector<std::string> values;
    for (const char* const* a = attributes; a && *a; a += 2) values.push_back(a[1]);
    Recorded().push_back(std::move(values));
    *place = new RecordedRepack;
    return I::InstallerStatus::OK;
  }
  I::InstallerStatus Validate() override { return I::InstallerStatus::OK; }
  I::InstallerStatus Execute() override { return I::InstallerStatus::OK; }
};

class DemoFileList : public ::testing::Test {
 protected:
  void SetUp() override {
    I::InstallOperationServices();
    if (!I::GetOperationFactory(I::OperationClass::Repack))
      replaced_ = I::RegisterOperationFactory(I::OperationClass::Repack, &RecordedRepack::Create) == nullptr;
    I::SetStartupService(&folder_);
  }
  void TearDown() override {
    if (replaced_) (void)I::RegisterOperationFactory(I::OperationClass::Repack, nullptr);
    I::SetStartupService(nullptr);
    I::TheConditions.SetCondition("G2Installed", false);
  }

  ProductFolder folder_;
  bool replaced_ = false;
};

TEST_F(DemoFileList, BothBranchesParseWithoutAWarning) {
  OpenedArchive tome(P::kTome);
  ASSERT_TRUE(tome.IsOpen()) << tome.Status().message;
  for (bool installed : {false, true}) {
    SCOPED_TRACE(installed ? "over an earlier install" : "fresh");
    I::TheConditions.SetCondition("G2Installed", installed);
    I::FileOperationList list;
    const I::InstallerStatus status = I::FileListParser::LoadFromArchive(tome.Handle(), kFileList, list);
    EXPECT_LE(status.level, I::InstallerStatus::kMessage) << status.message;
    EXPECT_GT(list.GetCount(), 10u);
  }
}

// The options page's choices reach the files of a fresh install through the list's conditions: the
// check box's Soundtrack (left out only when the box was switched off) and the radio option
// WithoutTutorial. Without the page both are installed.
TEST_F(DemoFileList, TheOptionsPageChoicesSelectTheSoundtrackAndTheTutorial) {
  if (!replaced_) GTEST_SKIP() << "the repack pipeline is registered: its elements are not recorded";
  OpenedArchive tome(P::kTome);
  ASSERT_TRUE(tome.IsOpen()) << tome.Status().message;
  struct Case {
    const char* name;
    std::vector<const char*> conditions;
    bool soundtrack, tutorial;
  } cases[] = {
      {"no page, as in an automatic install", {}, true, true},
      {"the box left on", {"Soundtrack"}, true, true},
      {"the box switched off", {"SoundtrackHasChanged"}, false, true},
      {"the box switched off and on again", {"SoundtrackHasChanged", "Soundtrack"}, true, true},
      {"without the tutorial", {"Soundtrack", "WithoutTutorial"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* condition : c.conditions) I::TheConditions.SetCondition(condition, true);
    RecordedRepack::Recorded().clear();
    I::FileOperationList list;
    EXPECT_LE(I::FileListParser::LoadFromArchive(tome.Handle(), kFileList, list).level, I::InstallerStatus::kMessage);
    bool soundtrack = false, tutorial = false;
    for (const std::vector<std::string>& values : RecordedRepack::Recorded())
      for (const std::string& value : values) {
        soundtrack = soundtrack || value == "Audio\\Theme.ogg";
        tutorial = tutorial || value == "Data\\Tutorial.dat";
      }
    EXPECT_EQ(soundtrack, c.soundtrack);
    EXPECT_EQ(tutorial, c.tutorial);
    for (const char* condition : c.conditions) I::TheConditions.SetCondition(condition, false);
  }
}

// ---------------------------------------------------------------------------------------------
// What the file list names, against the archives

// One repack element as the list gives it, with the archives it may be read from.
struct Repack {
  std::map<std::string, std::string> attributes;
  std::vector<std::string> archives[8];  // per input: candidate archives, the first to search first
  bool viaReuse[8] = {};
  std::string container;  // the vrk target's container; empty for file and fork targets
};

// Walks the file list as the engine would under one set of conditions, keeping the archives each
// channel sees and the repack elements with their candidate archives. Only the condition attributes
// this list uses are understood; any other makes the walk fail.
class FileListWalk final : public I::XMLParser {
 public:
  explicit FileListWalk(std::set<std::string> conditions) : conditions_(std::move(conditions)) {}
  std::vector<Repack> repacks;
  std::vector<std::string> errors;

 protected:
  I::InstallerStatus StartDocument() override { return I::InstallerStatus::OK; }
  I::InstallerStatus StartElement(const char* name, const char** attributes) override {
    std::map<std::string, std::string> a;
    for (const char** p = attributes; *p; p += 2) a[p[0]] = p[1];
    const std::string element = name;
    if (element == "if") {
      // Either of true_condition (set) and false_condition (not set), or their or_ forms.
      bool holds = false;
      for (const auto& [attribute, condition] : a) {
        const bool set = conditions_.count(condition) > 0;
        if (attribute == "true_condition" || attribute == "or_true_condition") holds = holds || set;
        else if (attribute == "false_condition" || attribute == "or_false_condition") holds = holds || !set;
        else errors.push_back("an <if> this walk cannot judge: " + attribute);
      }
      skip_.push_back(!holds);
    } else if (element == "else") {
      skip_.back() = !skip_.back();
    } else if (Skipping()) {
    } else if (element == "archive") {
      if (a["origin"] != "installer") errors.push_back("an archive not beside the installer: " + a["path"]);
      stacks_[std::stoi(a["channel"])].push_back(a["path"]);
      opened_.push_back(std::stoi(a["channel"]));
    } else if (element == "patch_archive") {
      patch_.push_back(a["path"]);
    } else if (element == "reuse_archive") {
      reuse_.push_back(a["path"]);
    } else if (element == "repack_into") {
      container_ = a["type"] == "vrk" ? a["container"] : "";
    } else if (element == "repack") {
      Repack repack;
      repack.attributes = a;
      repack.container = container_;
      for (int input = 0; input < 8; ++input) {
        const int channel = ChannelOf(a, input);
        if (channel < 0) continue;
        const bool digest = a.count(input == 0 ? "md5" : "md5_input" + std::to_string(input)) > 0;
        // The channel's stack newest first, then, for an input with a digest, the patch and the
        // reuse archives.
        std::vector<std::string>& list = repack.archives[input];
        list.assign(stacks_[channel].rbegin(), stacks_[channel].rend());
        if (digest) list.insert(list.end(), patch_.rbegin(), patch_.rend());
        if (digest && !reuse_.empty()) repack.viaReuse[input] = true;
      }
      repacks.push_back(std::move(repack));
    }
    return I::InstallerStatus::OK;
  }
  I::InstallerStatus CharacterData(const char*, int) override { return I::InstallerStatus::OK; }
  I::InstallerStatus EndElement(const char* name) override {
    const std::string element = name;
    if (element == "if") skip_.pop_back();
    else if (element == "else") skip_.back() = !skip_.back();
    else if (element == "archive" && !Skipping() && !opened_.empty()) {
      stacks_[opened_.back()].pop_back();
      opened_.pop_back();
    }
    return I::InstallerStatus::OK;
  }
  I::InstallerStatus EndDocument() override { return I::InstallerStatus::OK; }

 private:
  bool Skipping() const { return std::find(skip_.begin(), skip_.end(), true) != skip_.end(); }
  // The channel of the input's name attribute, -1 when the input has none.
  static int ChannelOf(const std::map<std::string, std::string>& a, int input) {
    if (input == 0 && (a.count("from") || a.count("input0"))) return 0;
    if (input == 1 && a.count("input1")) return 1;
    for (int channel = 0; channel < 8; ++channel)
      if (a.count("input" + std::to_string(input) + "_channel" + std::to_string(channel))) return channel;
    return -1;
  }

  std::set<std::string> conditions_;
  std::vector<bool> skip_;
  std::vector<std::string> stacks_[8];
  std::vector<int> opened_;
  std::vector<std::string> patch_, reuse_;
  std::string container_;
};

std::string InputName(const Repack& repack, int input) {
  const auto& a = repack.attributes;
  if (input == 0 && a.count("from")) return a.at("from");
  for (const auto& [key, value] : a)
    if (key == "input" + std::to_string(input) || key.rfind("input" + std::to_string(input) + "_channel", 0) == 0)
      return value;
  return "";
}

std::string Attribute(const Repack& repack, const std::string& key) {
  auto it = repack.attributes.find(key);
  return it == repack.attributes.end() ? "" : it->second;
}

// The size attribute as the repack reads it: the leading number, a trailing '?' marking an estimate.
uint64_t Size(const Repack& repack, bool* estimate) {
  const std::string size = Attribute(repack, "size");
  *estimate = !size.empty() && size.back() == '?';
  return std::strtoull(size.c_str(), nullptr, 10);
}

class DemoProductInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {P::kDataArchive, P::kExtrasArchive, P::kUpdateArchive}) {
      archives_.emplace(name, std::make_unique<OpenedArchive>(name));
      ASSERT_TRUE(archives_.at(name)->IsOpen()) << name << ": " << archives_.at(name)->Status().message;
    }
    OpenedArchive tome(P::kTome);
    ASSERT_TRUE(tome.IsOpen());
    Bytes list;
    ASSERT_TRUE(tome.Read(kFileList, &list));
    fileList_.assign(list.begin(), list.end());
  }

  std::vector<Repack> Walk(const std::set<std::string>& conditions) {
    FileListWalk walk(conditions);
    EXPECT_EQ(walk.LoadXMLFromMemory(fileList_.data(), fileList_.size()).level, I::InstallerStatus::kSuccess);
    for (const std::string& error : walk.errors) ADD_FAILURE() << error;
    return walk.repacks;
  }

  // The input's bytes from the first candidate archive that holds it with its digest (if any).
  bool Resolve(const Repack& repack, int input, Bytes* out, std::string* from) {
    const std::string name = InputName(repack, input);
    const std::string digest = Attribute(repack, input == 0 ? "md5" : "md5_input" + std::to_string(input));
    for (const std::string& archive : repack.archives[input]) {
      if (archives_.count(archive) && archives_.at(archive)->Read(name, out) &&
          (digest.empty() || P::Md5Hex(*out) == digest)) {
        *from = archive;
        return true;
      }
    }
    // An earlier install's archive holds what the fresh install wrote into it.
    if (repack.viaReuse[input] && installed_.count(name) && P::Md5Hex(installed_.at(name)) == digest) {
      *out = installed_.at(name);
      *from = "the earlier install";
      return true;
    }
    return false;
  }

  std::map<std::string, std::unique_ptr<OpenedArchive>> archives_;
  std::string fileList_;
  std::map<std::string, Bytes> installed_;  // entries the fresh install puts into its vrk targets
};

TEST_F(DemoProductInputs, EveryFreshInstallInputLiesInItsArchiveWithTheListedSize) {
  const std::vector<Repack> repacks = Walk({});
  ASSERT_FALSE(repacks.empty());
  std::set<std::string> types;
  bool aboveJobLimit = false;
  for (const Repack& repack : repacks) {
    const std::string type = Attribute(repack, "type").empty() ? "raw" : Attribute(repack, "type");
    SCOPED_TRACE(type + " " + InputName(repack, 0) + " -> " + Attribute(repack, "to"));
    types.insert(type);
    bool estimate = false;
    const uint64_t size = Size(repack, &estimate);
    if (type == "emptyfile") {
      EXPECT_EQ(size, 0u);
      continue;
    }
    Bytes data;
    std::string from;
    ASSERT_TRUE(Resolve(repack, 0, &data, &from));
    uint64_t output = data.size();
    if (type == "ogg") {
      Corvanta::Util::ByteBuffer wav;
      ASSERT_TRUE(I::ConvertOggToWav(data.data(), uint32_t(data.size()), &wav));
      output = wav.size;
    }
    if (!estimate) {
      EXPECT_EQ(size, output);
    }
    if (type == "raw" && data.size() > kJobSizeLimit) aboveJobLimit = true;
    if (!repack.container.empty()) {
      const std::string to = Attribute(repack, "to").empty() ? InputName(repack, 0) : Attribute(repack, "to");
      installed_[to] = data;
    }
  }
  EXPECT_TRUE(aboveJobLimit) << "no input is passed through whole";
  EXPECT_EQ(types, (std::set<std::string>{"raw", "emptyfile", "vrkcopy", "ogg"}));
}

TEST_F(DemoProductInputs, TheUpdateTurnsTheInstalledDataIntoTheNewData) {
  // What the fresh install leaves in its archive is what the update's reuse archive holds.
  for (const Repack& repack : Walk({}))
    if (!repack.container.empty()) {
      Bytes data;
      std::string from;
      ASSERT_TRUE(Resolve(repack, 0, &data, &from));
      installed_[Attribute(repack, "to").empty() ? InputName(repack, 0) : Attribute(repack, "to")] = data;
    }
  Bytes readMe, levels;
  ASSERT_TRUE(archives_.at(P::kDataArchive)->Read("ReadMe.txt", &readMe));
  ASSERT_TRUE(archives_.at(P::kDataArchive)->Read("Data\\Levels.txt", &levels));
  const std::map<std::string, Bytes> expected = {
      {"Data\\Levels.txt", P::LevelsUpdate(levels)},
      {"Data\\Maps.dat", P::MapsUpdate()},
      {"ReadMe.txt", P::ReadMeUpdate(readMe)},
  };

  const std::vector<Repack> repacks = Walk({"G2Installed"});
  std::set<std::string> types, transforms, rewritten;
  for (const Repack& repack : repacks) {
    const std::string type = Attribute(repack, "type");
    SCOPED_TRACE(type + " " + InputName(repack, 0) + " -> " + Attribute(repack, "to"));
    types.insert(type);
    // The update writes its archive anew: every entry of the earlier one is written again or
    // marked as gone.
    if (!repack.container.empty())
      rewritten.insert(Attribute(repack, "to").empty() ? InputName(repack, 0) : Attribute(repack, "to"));
    if (type == "deletemarker") continue;
    Bytes old, patch;
    std::string oldFrom, patchFrom;
    ASSERT_TRUE(Resolve(repack, 0, &old, &oldFrom));
    bool estimate = false;
    const uint64_t size = Size(repack, &estimate);
    if (type == "vrkcopy") {
      EXPECT_EQ(oldFrom, "the earlier install");
      EXPECT_EQ(size, old.size());
      continue;
    }
    if (type.empty()) {  // brought whole: the version file that says the install is updated
      EXPECT_EQ(oldFrom, P::kUpdateArchive);
      EXPECT_EQ(old, P::VersionUpdate());
      EXPECT_EQ(size, old.size());
      continue;
    }
    // The patch applied as the patch jobs apply it: a copy-patch has no old data.
    const bool copy = type == "copypatch";
    if (copy) {
      patch = old;
      old.clear();
    } else {
      ASSERT_TRUE(Resolve(repack, 1, &patch, &patchFrom));
    }
    EXPECT_EQ(copy ? oldFrom : patchFrom, P::kUpdateArchive);
    if (!copy) {
      EXPECT_EQ(oldFrom, "the earlier install");
    }
    EXPECT_EQ(I::HCUpdate::PatchNeedsSource(patch.data(), patch.size()), !copy);
    transforms.insert(std::string(patch.begin() + 64, patch.begin() + 68));  // the XFRM chunk's type
    Corvanta::Util::ByteBuffer result;
    const I::InstallerStatus status = I::HCUpdate::ApplyPatch(Attribute(repack, "to").c_str(), old.data(), old.size(),
                                                              patch.data(), patch.size(), &result);
    ASSERT_EQ(status.level, I::InstallerStatus::kSuccess) << status.message;
    ASSERT_TRUE(expected.count(Attribute(repack, "to")));
    EXPECT_EQ(Bytes(result.data(), result.data() + result.size), expected.at(Attribute(repack, "to")));
    EXPECT_EQ(size, result.size);
  }
  std::set<std::string> earlier;
  for (const auto& [name, data] : installed_) earlier.insert(name);
  EXPECT_EQ(rewritten, earlier);
  EXPECT_EQ(types, (std::set<std::string>{"patch", "vrkcopy", "deletemarker", "copypatch", ""}));
  EXPECT_EQ(transforms, (std::set<std::string>{"BSDP", "BSD0", "COPY"}));
  // An install that says it is updated already is left as it is.
  EXPECT_TRUE(Walk({"G2Installed", "InstalledVersion-2.1"}).empty());
}

TEST_F(DemoProductInputs, ThePatchListNamesEveryPatchWithItsDigests) {
  Bytes list;
  ASSERT_TRUE(archives_.at(P::kUpdateArchive)->Read("installerpatch.lst", &list));
  const std::string text(list.begin(), list.end());
  size_t lines = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start);
    const std::string line = text.substr(start, end - start);
    start = end == std::string::npos ? text.size() : end + 2;
    std::vector<std::string> fields;
    for (size_t at = 0;;) {
      const size_t semicolon = line.find(';', at);
      fields.push_back(line.substr(at, semicolon - at));
      if (semicolon == std::string::npos) break;
      at = semicolon + 1;
    }
    SCOPED_TRACE(line);
    ASSERT_EQ(fields.size(), 5u);
    Bytes patch;
    ASSERT_TRUE(archives_.at(P::kUpdateArchive)->Read(fields[4], &patch));
    EXPECT_EQ(P::Md5Hex(patch), fields[3]);
    // The patch's own record of its source and target.
    char source[33], target[33];
    Corvanta::Crypto::DigestToHex(patch.data() + 24, 16, source);
    Corvanta::Crypto::DigestToHex(patch.data() + 40, 16, target);
    EXPECT_EQ(fields[0], source);
    EXPECT_EQ(fields[1], target);
    ++lines;
  }
  EXPECT_EQ(lines, 3u);
}

// The first byte of an entry's first stored sector names the method that packed it; an enciphered
// entry reads as its content only when deciphered with its file key.
TEST_F(DemoProductInputs, TheSourceArchiveHoldsEveryWayOfStoring) {
  struct Row {
    const char* name;
    int mask;  // -1: stored without compression
    bool enciphered;
  } rows[] = {
      {"ReadMe.txt", -1, false},
      {"Licence.txt", System_SComp::kMaskZlib, false},
      {"Data\\Levels.txt", System_SComp::kMaskBzip2, false},
      {"Data\\Maps.dat", System_SComp::kMaskLzma, false},
      {"Data\\Secrets.dat", System_SComp::kMaskZlib, true},
  };
  const ArchiveHandle archive = archives_.at(P::kDataArchive)->Handle();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FileEntry entry{};
    ASSERT_TRUE(SFileGetFileEntry(archive, row.name, nullptr, 0, nullptr, nullptr, &entry));
    EXPECT_EQ((entry.flags & kFileCompress) != 0, row.mask >= 0);
    EXPECT_EQ((entry.flags & kFileEncryptMask) == kFileEncrypted, row.enciphered);
    if (row.enciphered) {
      Bytes content;
      ASSERT_TRUE(archives_.at(P::kDataArchive)->Read(row.name, &content));
      EXPECT_EQ(content, P::Secrets());
      continue;  // the stored sectors are not readable as they lie
    }
    if (row.mask < 0) continue;
    ArchiveFileHandle* cell = nullptr;
    ASSERT_EQ(SFileOpenFile(archive, row.name, kOpenRaw, &cell), kFileResultArchived);
    Bytes stored(size_t(entry.storedSize));
    uint32_t count = 0;
    EXPECT_TRUE(SFileReadFile(cell, stored.data(), uint32_t(stored.size()), &count));
    (void)SFileCloseFile(cell);  // opened for reading
    ASSERT_GE(count, 8u);
    // A single unit begins with its mask; sectors behind their offset table.
    const uint32_t first = (entry.flags & kFileSingleUnit) ? 0
                                                            : uint32_t(stored[0]) | uint32_t(stored[1]) << 8 |
                                                                  uint32_t(stored[2]) << 16 | uint32_t(stored[3]) << 24;
    ASSERT_LT(first, count);
    EXPECT_EQ(stored[first], row.mask);
  }
}

}  // namespace
