// NameTable: names to 32-bit numbers (keyword tables of the readers, sets of names), and
// AttributeParser: the per-class table that binds XML attribute names to member operations and
// applies a start tag's attributes to an object through it.
//
// Names are case-sensitive; a table owns copies of its names. Neither class locks: an
// AttributeParser is meant to be a function-level static (built once under the static guard,
// then only read); a NameTable that is changed after construction is used by one thread at a time.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/RefString.h"

namespace Corvanta::Installer {

class NameTable {
 public:
  struct Entry {
    const char* name;  // null ends a list
    uint32_t value;
  };

  NameTable();
  // The entries in order, up to the first null name; a repeated name keeps its first value.
  explicit NameTable(std::initializer_list<Entry> entries);
  explicit NameTable(const Entry* entries);  // null-name terminated; null gives an empty table
  // Handles to one name's storage are counted without atomics: a table is never shared by copy.
  NameTable(const NameTable&) = delete;
  NameTable& operator=(const NameTable&) = delete;

  // Adds the pair unless the name is present already (the first value stays). Null is ignored.
  void Add(const char* name, uint32_t value);
  // True and *value written when the name is present; false and *value untouched otherwise.
  [[nodiscard]] bool Lookup(const char* name, uint32_t* value) const;

 private:
  std::unordered_map<Util::RefString, uint32_t, Util::RefStringHash, Util::RefStringEqual> entries_;
};

// FormatString of "Unrecognized attribute \"%s\". (AttributeParser::Parse)" as an ERROR.
InstallerStatus UnrecognizedAttribute(const char* name);

// The attribute table of an element class T. Handlers are member operations of T, plain or
// virtual, taking the attribute's value; the i-th name is bound to the i-th handler.
template <class T>
class AttributeParser {
 public:
  using Handler = InstallerStatus (T::*)(const char* value);
  struct Binding {
    const char* name;  // null ends a list
    Handler handler;
  };
  static constexpr size_t kMaxHandlers = 1024;

  // The bindings up to the first null name, at most kMaxHandlers of them (the rest are ignored).
  // A repeated name stays bound to its first handler.
  explicit AttributeParser(std::initializer_list<Binding> bindings) { Bind(bindings.begin(), bindings.end()); }
  explicit AttributeParser(const Binding* bindings) {  // null-name terminated; null gives an empty table
    const Binding* end = bindings;
    while (end && end->name) ++end;
    Bind(bindings, end);
  }
  AttributeParser(const AttributeParser&) = delete;
  AttributeParser& operator=(const AttributeParser&) = delete;

  // Applies expat's attribute array (name, value, ..., null; null is no attributes) to the object
  // in document order. Every attribute is applied; the results are merged, an unknown name giving
  // UnrecognizedAttribute.
  InstallerStatus Parse(T& object, const char* const* attributes) const {
    InstallerStatus result;
    for (; attributes && attributes[0]; attributes += 2) {
      uint32_t index;
      if (!names_.Lookup(attributes[0], &index))
        result.Merge(UnrecognizedAttribute(attributes[0]));
      else
        result.Merge((object.*handlers_[index])(attributes[1] ? attributes[1] : ""));
    }
    return result;
  }

 private:
  void Bind(const Binding* begin, const Binding* end) {
    for (const Binding* binding = begin; binding != end; ++binding) {
      if (!binding->name || handlers_.size() == kMaxHandlers) break;
      names_.Add(binding->name, static_cast<uint32_t>(handlers_.size()));
      handlers_.push_back(binding->handler);
    }
    handlers_.shrink_to_fit();
  }

  NameTable names_;
  std::vector<Handler> handlers_;
};

}  // namespace Corvanta::Installer
