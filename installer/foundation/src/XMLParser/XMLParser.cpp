#include <expat.h>

#include <climits>

#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/XMLParser.h"

namespace Corvanta::Installer {

// expat's handlers: each calls its operation and merges the result; the parse goes on whatever it is.
struct XMLParser::Callbacks {
  static void StartElement(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<XMLParser*>(user);
    self->status_.Merge(self->StartElement(name, attributes));
  }
  static void EndElement(void* user, const XML_Char* name) {
    auto* self = static_cast<XMLParser*>(user);
    self->status_.Merge(self->EndElement(name));
  }
  static void CharacterData(void* user, const XML_Char* bytes, int length) {
    auto* self = static_cast<XMLParser*>(user);
    self->status_.Merge(self->CharacterData(bytes, length));
  }
};

XMLParser::XMLParser() : parser_(XML_ParserCreate(nullptr)) {}

XMLParser::~XMLParser() {
  if (parser_) XML_ParserFree(parser_);
}

bool XMLParser::Prepare() {
  if (!parser_ || !XML_ParserReset(parser_, nullptr)) return false;
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, Callbacks::StartElement, Callbacks::EndElement);
  XML_SetCharacterDataHandler(parser_, Callbacks::CharacterData);
  status_.Merge(StartDocument());
  return true;
}

namespace {
// Without a parser expat has nothing to say; its out-of-memory text says what happened.
const char* ExpatError(XML_Parser parser) {
  return XML_ErrorString(parser ? XML_GetErrorCode(parser) : XML_ERROR_NO_MEMORY);
}
unsigned ExpatLine(XML_Parser parser) { return parser ? unsigned(XML_GetCurrentLineNumber(parser)) : 0; }
}  // namespace

unsigned XMLParser::CurrentLine() const { return ExpatLine(parser_); }

InstallerStatus XMLParser::InternalLoad(ArchiveFileHandle* handle, const char* path) {
  std::string shownPath = PathToPosix(path ? path : "");
  auto size = int64_t(SFileGetFileSize(handle));
  if (size < 0)
    return InstallerStatus::MakeError(
        FormatLocalizedString("{Error%dGettingSizeOf%s} (XMLParser::InternalLoad)", 0, shownPath.c_str()));
  auto syntaxError = [&] {
    return InstallerStatus::MakeError(
        FormatLocalizedString("Expat: %s at line %u of \"%s\". {ContactTechSupport} (XMLParser::InternalLoad)",
                              ExpatError(parser_), ExpatLine(parser_), shownPath.c_str()));
  };
  if (!Prepare()) return syntaxError();

  int64_t offset = 0;
  for (;;) {
    int64_t remaining = size - offset;
    bool more = remaining > kChunkSize;
    auto chunk = uint32_t(more ? kChunkSize : remaining);
    if (chunk == 0) {
      // An empty document: one empty final chunk, which expat refuses.
      if (XML_Parse(parser_, nullptr, 0, XML_TRUE) != XML_STATUS_OK) return syntaxError();
      break;
    }
    // The chunk is read straight into expat's buffer.
    void* buffer = XML_GetBuffer(parser_, int(chunk));
    if (!buffer) return syntaxError();
    uint32_t count = 0;
    // A short read (the file shrank since its size was read) is a failed read: the rest of the
    // buffer holds no bytes of the file.
    if (!SFileReadFile(handle, buffer, chunk, &count) || count != chunk)
      return InstallerStatus::MakeError(
          FormatLocalizedString("{MediaError%dReading%sonDisk%s} {ContactTechSupport} (XMLParser::InternalLoad)", 0,
                                shownPath.c_str(), PathGetRoot(shownPath).c_str()));
    if (XML_ParseBuffer(parser_, int(chunk), !more) != XML_STATUS_OK) return syntaxError();
    offset += kChunkSize;
    if (!more) break;
  }
  status_.Merge(EndDocument());
  return status_;
}

InstallerStatus XMLParser::LoadXMLFromMemory(const char* bytes, size_t length) {
  auto syntaxError = [&] {
    return InstallerStatus::MakeError(FormatLocalizedString(
        "Expat: %s at line %u. {ContactTechSupport} (XMLParser::LoadXMLFromMemory)", ExpatError(parser_),
        ExpatLine(parser_)));
  };
  if (!Prepare()) return syntaxError();
  // expat counts in int: a larger document goes in pieces, the last one final.
  do {
    size_t piece = length > size_t(INT_MAX) ? size_t(INT_MAX) : length;
    length -= piece;
    if (XML_Parse(parser_, bytes, int(piece), length == 0) != XML_STATUS_OK) return syntaxError();
    bytes += piece;
  } while (length > 0);
  status_.Merge(EndDocument());
  return status_;
}

}  // namespace Corvanta::Installer
