// The reader that hands a document's elements to the element table.
#include <expat.h>

#include <cstdint>

#include "Corvanta/Network/DownloaderConfig.h"
#include "Corvanta/String.h"

namespace Corvanta::Downloader {
namespace {
// Runs expat over the whole document in one call and passes each start tag to the table entries
// with its name, while unknown tags are ignored. The handlers share one ReadingState that points
// at the caller's config, so fields may already be set when a later syntax error makes the read
// fail.
void StartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  ReadingState* state = static_cast<ReadingState*>(data);
  for (const ElementEntry& entry : ConfigElementHandlers())
    if (String::Equal(entry.name, name)) entry.handler(*state, attributes);
}
}  // namespace

bool ReadDownloaderConfig(const char* text, size_t length, DownloaderConfig* config, std::string* error) {
  // XML_Parse takes the length as an int, so a larger value would not survive the cast below.
  if (length > size_t(INT32_MAX)) {
    if (error) *error = "ReadDownloaderConfig - the document is larger than 2 GiB";
    return false;
  }
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (!parser) {
    if (error) *error = "ReadDownloaderConfig - no memory for the XML parser";
    return false;
  }
  ReadingState state;
  state.config = config;
  XML_SetUserData(parser, &state);
  XML_SetStartElementHandler(parser, StartElement);
  bool ok = XML_Parse(parser, text, int(length), XML_TRUE) == XML_STATUS_OK;
  // The error code and line number belong to the parser, so they are read before it is freed.
  if (!ok && error)
    *error = std::string("ReadDownloaderConfig - ") + XML_ErrorString(XML_GetErrorCode(parser)) + " at line " +
             std::to_string(XML_GetCurrentLineNumber(parser));
  XML_ParserFree(parser);
  return ok;
}

}  // namespace Corvanta::Downloader
