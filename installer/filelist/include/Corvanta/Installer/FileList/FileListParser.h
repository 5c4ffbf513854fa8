// FileListParser: reads the installer file list (InstallerFileList.xml) into a FileOperationList.
//
// The document is one stream of start and end tags. Each tag is looked up by its element name and
// its handler runs: most make one operation through the factory of the element's class
// (OperationRegistry.h); <if>, <then>, <else> and <dataset> decide what is skipped. Nesting in the
// document becomes bracketing in the list (an opening operation at the start tag, its closer at the
// end tag); the parser itself applies no nesting rule.
//
// A parser lives for one load; the operations it makes belong to the list, which the caller owns,
// and stay in it whatever the result. The load's result is the most severe result of every tag and
// of the reader, the last one among equals; no handler result stops the reading. Loads run on one
// thread (the engine's main thread).
#pragma once
#include <cstddef>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Installer/FileList/ConditionalParsing.h"
#include "Corvanta/Installer/FileList/FileOperationList.h"
#include "Corvanta/Installer/FileList/OperationRegistry.h"
#include "Corvanta/Installer/Foundation/XMLParser.h"

namespace Corvanta::Installer {

class FileListParser : public XMLParser, public ComparisonParser, public DatasetParser {
 public:
  // Each load first puts the global Symbols back to their defaults, so replacements made while an
  // earlier list was read are gone, and starts with nothing skipped.
  // The member of an open archive (0: all open archives by priority).
  static InstallerStatus LoadFromArchive(ArchiveHandle archive, const char* name, FileOperationList& list);
  // A file on disk.
  static InstallerStatus LoadFromFile(const char* path, FileOperationList& list);
  // A document held in memory (the data need not be terminated).
  static InstallerStatus LoadFromMemory(const char* bytes, size_t length, FileOperationList& list);

  // For a factory that records where its element stood: the line of the tag whose operation is
  // being made on this thread; 0 when no load is making one.
  static unsigned GetLineOfCurrentTag();

 protected:
  explicit FileListParser(FileOperationList& list) : list_(list) {}

  InstallerStatus StartDocument() override { return InstallerStatus::OK; }
  InstallerStatus StartElement(const char* name, const char** attributes) override;
  InstallerStatus CharacterData(const char* /*bytes*/, int /*length*/) override { return InstallerStatus::OK; }
  InstallerStatus EndElement(const char* name) override;
  InstallerStatus EndDocument() override { return InstallerStatus::OK; }

 private:
  using Handler = InstallerStatus (FileListParser::*)(const char* const* attributes);
  struct Tables;
  template <OperationClass C>
  InstallerStatus Op(const char* const* attributes) {
    return CreateOp(C, attributes);
  }
  template <OperationClass C>
  InstallerStatus CloseOp(const char* const* /*attributes*/) {
    return CreateOp(C, nullptr);
  }

  // Nothing while either base skips; else the class's factory, whose operation is appended
  // whatever its result. A factory that makes nothing and reports no failure is an ERROR.
  InstallerStatus CreateOp(OperationClass operationClass, const char* const* attributes);
  // <install>: BeginInstall, then OpenPass, both with the element's attributes.
  InstallerStatus OpenInstall(const char* const* attributes);
  // </install>: under the condition "Win32" the uninstall data in the "uninstall" location, then
  // FinishInstall.
  InstallerStatus CloseInstall(const char* const* attributes);
  InstallerStatus Ignore(const char* const* attributes);
  // <replace symbol="key" with="value">: sets the key's value in Symbols until the next load; the
  // value is expanded once, now.
  InstallerStatus CreateSymbol(const char* const* attributes);
  // <reuse_archive path="...">: opens an archive of the earlier installation (a path below
  // {OriginalInstallPath}; "archive#folder" a view of an open archive) as a reuse archive. One that
  // does not open is left out without a word.
  InstallerStatus ReuseArchive(const char* const* attributes);
  // <patch_archive path="...">: opens an archive in the bootstrap folder as a patch archive and
  // reads its patch list. A patch archive that does not open is an ERROR: without it the install
  // would lack its patch; an unreadable patch list is a WARNING.
  InstallerStatus PatchArchive(const char* const* attributes);
  // <copy>, <extract> (the same) and <move>: older forms that stand for a file repack target around
  // one repack, and for <move> also the deletion of the source. Each reports a WARNING naming its
  // line, also where it is skipped; an attribute they do not know makes nothing and is an ERROR.
  InstallerStatus SynthesizeCopyOp(const char* const* attributes);
  InstallerStatus SynthesizeMoveOp(const char* const* attributes);

  InstallerStatus StartIfTag(const char* const* attributes) { return StartIf(attributes); }
  InstallerStatus EndIfTag(const char* const*) { return EndIf(); }
  InstallerStatus StartThenTag(const char* const*) { return StartThen(); }
  InstallerStatus EndThenTag(const char* const*) { return EndThen(); }
  InstallerStatus StartElseTag(const char* const*) { return StartElse(); }
  InstallerStatus EndElseTag(const char* const*) { return EndElse(); }
  InstallerStatus StartDatasetTag(const char* const* attributes) { return StartDataset(attributes); }
  InstallerStatus EndDatasetTag(const char* const*) { return EndDataset(); }

  InstallerStatus HandleTag(const char* name, const char* const* attributes, bool start);

  FileOperationList& list_;   // not owned
  const char* element_ = "";  // the element of the tag in hand, for a class unregistered meanwhile
};

}  // namespace Corvanta::Installer
