// The operations of <flunk>, <warn> and <log>: each carries a text, expanded through Symbols when
// the file list is parsed, and hands it to "validating" as an ERROR, a WARNING or a MESSAGE; in
// every other phase they do nothing. A <flunk> therefore makes loading the file list fail, a <warn>
// adds to the messages shown to the user and a <log> writes a line to the install log.
//
// The class of <log> is Installer::Log: inside this namespace, where this header is included,
// the core's log facility is named Corvanta::Log.
#pragma once
#include "Corvanta/Installer/FileList/FileOperation.h"

namespace Corvanta::Installer {

class Message : public FileOperation {
 public:
  // A copy of the stored result: OK until the "message" attribute set it.
  InstallerStatus Validate() override;
  InstallerStatus Execute() override;
  // Stores the result for the attribute's text and returns OK.
  virtual InstallerStatus SetMessage(const char* text) = 0;

 protected:
  // Makes a T, hands it out and applies the attributes through the table all three classes share
  // (one attribute, "message"); an unknown attribute is an ERROR, the operation handed out anyway.
  template <class T>
  static InstallerStatus CreateMessage(FileOperation** place, const char* const* attributes) {
    T* operation = new T();
    *place = operation;
    return Attributes().Parse(*operation, attributes);
  }
  static const AttributeParser<Message>& Attributes();

  InstallerStatus result_;
};

class Flunk : public Message {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  // An ERROR of the expanded text with the default error action.
  InstallerStatus SetMessage(const char* text) override;
};

class Warn : public Message {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  // A WARNING of the expanded text.
  InstallerStatus SetMessage(const char* text) override;
};

class Log : public Message {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  // A MESSAGE of the expanded text; an empty text logs nothing.
  InstallerStatus SetMessage(const char* text) override;
};

}  // namespace Corvanta::Installer
