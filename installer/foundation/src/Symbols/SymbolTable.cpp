#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/String.h"
#include "Symbols/SymbolsInternal.h"

namespace Corvanta::Installer {
namespace {
const char* OrEmpty(const char* text) { return text ? text : ""; }
}  // namespace

SymbolTable::SymbolTable() : Using::ScopedUse("SymbolTable", "Corvanta::Memory") {}
SymbolTable::~SymbolTable() = default;

std::string SymbolTable::MissingSymbol(const std::string& key) const { return "{" + key + "}"; }

void SymbolTable::Set(const char* key, const char* value) {
  current_.insert_or_assign(Util::RefString(OrEmpty(key)), OrEmpty(value));
}

void SymbolTable::SetDefault(const char* key, const char* value) {
  // The product data may name any system; this installer's supported-systems check is fixed.
  if (String::Equal(key, "MacOS_SupportedOS")) value = "10,3,9";
  Util::RefString name(OrEmpty(key));
  current_.insert_or_assign(name, OrEmpty(value));
  defaults_.insert_or_assign(name, OrEmpty(value));
}

bool SymbolTable::HasSymbol(const char* key) const {
  return current_.count(Util::RefString::Borrow(OrEmpty(key))) != 0;
}

const std::string* SymbolTable::Find(const std::string& key) const {
  auto found = current_.find(Util::RefString::Borrow(key.c_str()));
  return found == current_.end() ? nullptr : &found->second;
}

std::string SymbolTable::Expand(const char* text) const {
  return Internal::ExpandReferences(text, [this](const std::string& key) {
    const std::string* value = Find(key);
    return value ? *value : MissingSymbol(key);
  });
}

bool SymbolTable::ExpandFormat(const char* format, std::string* expanded) const {
  Internal::FormatArguments wanted;
  if (!Internal::ReadFormatArguments(Internal::PrintedFormat(OrEmpty(format)), &wanted)) return false;
  auto takesWanted = [&wanted](const std::string& text) {
    Internal::FormatArguments got;
    // Numbered or not, printf reads the arguments by these classes in this order.
    return Internal::ReadFormatArguments(Internal::PrintedFormat(text), &got) && got.classes == wanted.classes;
  };

  // Usually every text takes what its key names.
  std::string text = Expand(format);
  if (takesWanted(text)) return *expanded = std::move(text), true;

  // Otherwise a value stays only when it takes exactly its key's own arguments, in order; a
  // numbered value may reorder them only where it is the whole format (handled above).
  text = Internal::ExpandReferences(format, [this](const std::string& key) {
    const std::string* value = Find(key);
    Internal::FormatArguments ofValue, ofKey;
    if (value && Internal::ReadFormatArguments(Internal::PrintedFormat(*value), &ofValue) && !ofValue.positional &&
        Internal::ReadFormatArguments(Internal::PrintedFormat(key), &ofKey) && ofValue.classes == ofKey.classes)
      return *value;
    return MissingSymbol(key);
  });
  if (takesWanted(text)) return *expanded = std::move(text), true;

  text = Internal::ExpandReferences(format, [this](const std::string& key) { return MissingSymbol(key); });
  if (takesWanted(text)) return *expanded = std::move(text), true;
  return false;
}

void SymbolTable::Clear() {
  current_.clear();
  defaults_.clear();
}

void SymbolTable::ResetToDefaults() {
  current_.clear();
  for (const auto& [key, value] : defaults_) current_.emplace(Util::RefString::CopyFrom(key), value);
}

}  // namespace Corvanta::Installer
