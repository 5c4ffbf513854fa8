// The reader that echoes an old uninstall data file into its own writer, merged with this install.
#include <cstring>

#include "Corvanta/Installer/Foundation/NameTable.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/UninstallData.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Uninstall/UninstallDataInternal.h"

namespace Corvanta::Installer {
namespace {

enum ElementKind : uint32_t { kNone = 0, kFile = 1, kFolder = 2, kRoot = 3 };

ElementKind KindOf(const char* name) {
  static const NameTable kinds{{"uninstall_file", kFile}, {"uninstall_folder", kFolder}, {"uninstall", kRoot}};
  uint32_t kind;
  return kinds.Lookup(name, &kind) ? ElementKind(kind) : kNone;
}

// The value of the first attribute of that name; null when there is none.
const char* FindAttribute(const char** attributes, const char* name) {
  for (; attributes && attributes[0]; attributes += 2)
    if (std::strcmp(attributes[0], name) == 0) return attributes[1];
  return nullptr;
}

// A registry-emulation line in the form its operation queues it.
std::string RegistryLine(const char** attributes) {
  auto field = [&](const char* name) {
    const char* value = FindAttribute(attributes, name);
    return XMLEscape(value ? value : "");
  };
  return std::string("<") + kRemoveRegistryKey + " key=\"" + field("key") + "\" value=\"" + field("value") +
         "\" flags=\"" + field("flags") + "\" />";
}

}  // namespace

UninstallXMLUpdater::UninstallXMLUpdater() {
  // Every writer before the update has finished: a file they left without data is not listed.
  ConflictManager::Get().WithdrawUnwrittenFiles();
  ConflictManager::Get().CollectResults(installedFiles_, replacedFiles_, deletedFiles_, installedFolders_,
                                        replacedFolders_, deletedFolders_);
}

InstallerStatus UninstallXMLUpdater::StartDocument() {
  return WriteLine("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

InstallerStatus UninstallXMLUpdater::ClosePendingStartTag(const char* text) {
  if (!startTagOpen_) return InstallerStatus::OK;
  startTagOpen_ = false;
  return Write(text);
}

InstallerStatus UninstallXMLUpdater::StartElement(const char* name, const char** attributes) {
  InstallerStatus result = ClosePendingStartTag(">");
  const ElementKind kind = KindOf(name);
  std::string key;
  if (kind != kNone) {
    // The first "path" or "product" attribute, whichever comes first.
    for (const char** attribute = attributes; attribute && attribute[0]; attribute += 2) {
      if (std::strcmp(attribute[0], "path") == 0) {
        key = PathToWindows(attribute[1]);
        break;
      }
      if (std::strcmp(attribute[0], "product") == 0) {
        key = attribute[1];
        break;
      }
    }
  }
  if (!key.empty() && (kind == kFile || kind == kFolder)) {
    // A path this install lists already keeps its old line and gets no second one.
    ConflictManager::PathSet& deleted = kind == kFile ? deletedFiles_ : deletedFolders_;
    ConflictManager::PathRuleMap& installed = kind == kFile ? installedFiles_ : installedFolders_;
    if (deleted.count(key) && depth_ < skipDepth_) skipDepth_ = depth_;
    installed.erase(key);
  }
  if (depth_ < skipDepth_) {
    if (std::strcmp(name, kRemoveRegistryKey) == 0) registryLines_.insert(RegistryLine(attributes));
    std::string tag = std::string("<") + name;
    // The root names the product of this install; uninstall data of this system carries nothing
    // else there.
    const std::string product = kind == kRoot ? XMLLineText(InstallerProductData.Expand("{ProductName}")) : "";
    for (const char** attribute = attributes; attribute && attribute[0]; attribute += 2)
      tag += std::string(" ") + attribute[0] + "=\"" + XMLEscape(kind == kRoot ? product : attribute[1]) + "\"";
    result.Merge(Write(tag));
    startTagOpen_ = true;
  }
  ++depth_;
  return result;
}

InstallerStatus UninstallXMLUpdater::CharacterData(const char* bytes, int length) {
  if (depth_ >= skipDepth_) return InstallerStatus::OK;
  InstallerStatus result = ClosePendingStartTag(">");
  result.Merge(Write(XMLEscape(std::string(bytes, size_t(length)))));
  return result;
}

InstallerStatus UninstallXMLUpdater::EndElement(const char* name) {
  --depth_;
  if (skipDepth_ <= depth_) {
    if (skipDepth_ == depth_) skipDepth_ = kNotSkipping;  // the element left out has ended
    return InstallerStatus::OK;
  }
  InstallerStatus result;
  if (depth_ == 0) {
    result.Merge(ClosePendingStartTag(">\r\n"));
    result.Merge(CreateUninstallData::WriteObjectLines(*this, installedFiles_, installedFolders_));
    result.Merge(WriteQueuedRegistryLines());
    result.Merge(Write(std::string("</") + name + ">"));
  } else if (startTagOpen_) {
    result.Merge(ClosePendingStartTag(" />"));
  } else {
    result.Merge(Write(std::string("</") + name + ">"));
  }
  return result;
}

InstallerStatus UninstallXMLUpdater::EndDocument() { return InstallerStatus::OK; }

InstallerStatus UninstallXMLUpdater::WriteQueuedRegistryLines() {
  // The values this install sets must be taken away by the next uninstall as well; those an
  // earlier install set again are listed once.
  InstallerStatus result;
  const std::string prefix = std::string("<") + kRemoveRegistryKey + " ";
  for (const std::string& queued : GetInstallerState().uninstallLines) {
    const std::string line = XMLLineText(queued);
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    if (registryLines_.insert(line).second) result.Merge(WriteLine(line));
  }
  return result;
}

}  // namespace Corvanta::Installer
