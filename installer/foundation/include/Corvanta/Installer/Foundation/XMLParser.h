// XMLParser: the installer's one XML reader, a streaming reader over expat whose subclasses get
// the document as five calls, each answering an InstallerStatus.
//
// The parser keeps the most severe result of those calls (the merge rule of InstallerStatus) as
// the result of its loads; a result never stops the parse. That status is never reset: a parser
// whose status has reached ERROR opens the next file but parses nothing. A parser is used by one
// thread at a time; its calls run on the thread that called the load.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Installer/Foundation/Status.h"

struct XML_ParserStruct;

namespace Corvanta::Installer {

class XMLParser {
 public:
  // Documents stream through expat in chunks of this many bytes; none is held whole.
  static constexpr uint32_t kChunkSize = 131072;

  XMLParser();
  virtual ~XMLParser();
  XMLParser(const XMLParser&) = delete;
  XMLParser& operator=(const XMLParser&) = delete;

  // A member of the archive (0: all open archives by priority).
  InstallerStatus LoadFromArchive(ArchiveHandle archive, const char* name);
  // A disk file.
  InstallerStatus LoadFromFile(const char* path);
  // The archive's member for a data file of the product (FindInstallCDDataFile). When there is
  // none: OK without opening anything when optional, else the bare name is tried in the archive.
  InstallerStatus LoadFromPath(ArchiveHandle archive, const char* name, bool optional);
  InstallerStatus LoadXMLFromMemory(const char* bytes, size_t length);
  // Parses a file opened through the archive library (archived or loose) from its position to
  // its end; the path names it in messages.
  InstallerStatus InternalLoad(ArchiveFileHandle* handle, const char* path);

  const InstallerStatus& Status() const { return status_; }

 protected:
  // Before the first byte of a document.
  virtual InstallerStatus StartDocument() = 0;
  // attributes: name, value, name, value, ..., null.
  virtual InstallerStatus StartElement(const char* name, const char** attributes) = 0;
  // A run of text, entities resolved, not terminated; one text may come in several runs.
  virtual InstallerStatus CharacterData(const char* bytes, int length) = 0;
  virtual InstallerStatus EndElement(const char* name) = 0;
  // After the last byte of a document that parsed without error.
  virtual InstallerStatus EndDocument() = 0;

  // The line (from 1) of the document at which the reader stands, for messages of the handlers.
  unsigned CurrentLine() const;

 private:
  struct Callbacks;
  // Resets expat for a new document and calls StartDocument. False when expat cannot be reset.
  bool Prepare();

  InstallerStatus status_;
  XML_ParserStruct* parser_;
};

}  // namespace Corvanta::Installer
