// An XMLParser that records its calls and answers each element with the status its test gives.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/XMLParser.h"

namespace Corvanta::Installer::Test {

class RecordingParser : public XMLParser {
 public:
  std::map<std::string, InstallerStatus> startResults;  // by element name; OK otherwise
  std::vector<std::string> calls;                       // "start r", "text ...", "end r", "document end"
  std::string text;                                     // all character data, joined
  int documentStarts = 0;
  int documentEnds = 0;

 protected:
  InstallerStatus StartDocument() override {
    ++documentStarts;
    return InstallerStatus::OK;
  }
  InstallerStatus StartElement(const char* name, const char** attributes) override {
    std::string call = std::string("start ") + name;
    for (; attributes[0]; attributes += 2) call += std::string(" ") + attributes[0] + "=" + attributes[1];
    calls.push_back(call);
    auto found = startResults.find(name);
    return found == startResults.end() ? InstallerStatus::OK : found->second;
  }
  InstallerStatus CharacterData(const char* bytes, int length) override {
    text.append(bytes, size_t(length));
    return InstallerStatus::OK;
  }
  InstallerStatus EndElement(const char* name) override {
    calls.push_back(std::string("end ") + name);
    return InstallerStatus::OK;
  }
  InstallerStatus EndDocument() override {
    ++documentEnds;
    return InstallerStatus::OK;
  }
};

}  // namespace Corvanta::Installer::Test
