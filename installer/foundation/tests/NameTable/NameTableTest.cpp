/*
 * Checks NameTable, which finds a number by name, and AttributeParser, which finds a member
 * function by attribute name and calls it on an element. Both are built from lists that end at the
 * first null name. Parse takes names and values in turn up to a null, carries on after a failure
 * and returns a single status for the whole run. The handlers write down their calls, so the tests
 * see which ones ran and in what order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/NameTable.h"

using Corvanta::Installer::AttributeParser;
using Corvanta::Installer::InstallerStatus;
using Corvanta::Installer::NameTable;

TEST(NameTable, KeepsTheFirstValueAndIsCaseSensitive) {
  NameTable table{{"a", 1}, {"b", 2}, {"a", 3}, {"Move", 4}};
  struct Case {
    const char* name;
    bool found;
    uint32_t value;
  } cases[] = {{"a", true, 1}, {"b", true, 2}, {"Move", true, 4}, {"move", false, 77}, {"", false, 77},
               {nullptr, false, 77}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "null");
    uint32_t value = 77;  // untouched when not found
    EXPECT_EQ(table.Lookup(c.name, &value), c.found);
    EXPECT_EQ(value, c.value);
  }
  // Adding follows the same rule as building: "b" is already there, so it keeps 2 and the 9 is
  // ignored.
  table.Add("b", 9);
  table.Add("c", 5);
  uint32_t value = 0;
  EXPECT_TRUE(table.Lookup("b", &value) && value == 2);
  EXPECT_TRUE(table.Lookup("c", &value) && value == 5);
}

TEST(NameTable, ListsEndAtTheFirstNullName) {
  const NameTable::Entry list[] = {{"root", 1}, {"user", 2}, {nullptr, 0}, {"late", 3}};
  NameTable fromArray(list);
  NameTable fromInitializer{{"root", 1}, {nullptr, 0}, {"late", 3}};
  // A null list is allowed and gives an empty table. The cast gives the null the type of a list.
  NameTable empty(static_cast<const NameTable::Entry*>(nullptr));
  uint32_t value = 0;
  EXPECT_TRUE(fromArray.Lookup("user", &value) && value == 2);
  EXPECT_FALSE(fromArray.Lookup("late", &value));
  EXPECT_TRUE(fromInitializer.Lookup("root", &value) && value == 1);
  EXPECT_FALSE(fromInitializer.Lookup("late", &value));
  EXPECT_FALSE(empty.Lookup("root", &value));
}

namespace {
struct Element {
  std::vector<std::string> calls;
  virtual ~Element() = default;
  // The call is recorded before the warning is returned, so a result other than OK does not mean
  // that the value was not handled.
  InstallerStatus SetY(const char* value) {
    calls.push_back(std::string("y=") + value);
    return InstallerStatus::MakeWarning("y warns");
  }
  InstallerStatus SetZ(const char* value) {
    calls.push_back(std::string("z=") + value);
    return InstallerStatus::OK;
  }
  virtual InstallerStatus SetMessage(const char* value) {
    calls.push_back(std::string("base message=") + value);
    return InstallerStatus::OK;
  }
  // It records nothing, which is why the row that uses it expects no calls.
  InstallerStatus Fail(const char* value) { return InstallerStatus::MakeError(std::string("bad ") + value); }
};
struct Derived : Element {
  InstallerStatus SetMessage(const char* value) override {
    calls.push_back(std::string("derived message=") + value);
    return InstallerStatus::OK;
  }
};

const AttributeParser<Element>& Attributes() {
  // Built on the first call and shared by the tests after that.
  static const AttributeParser<Element> parser{
      {"y", &Element::SetY}, {"z", &Element::SetZ}, {"message", &Element::SetMessage}, {"fail", &Element::Fail}};
  return parser;
}
}  // namespace

TEST(AttributeParser, AppliesEveryAttributeAndKeepsTheMostSevereResult) {
  // The more severe status wins wherever it stands: the error for "x" outlasts the later warning
  // and OK, while "y" and "z" are still applied. Between equals the later one wins, so "q"
  // replaces the error "bad a".
  struct Case {
    const char* name;
    std::vector<const char*> attributes;  // without the terminating null
    int32_t level;
    const char* message;
    std::vector<std::string> calls;
  } cases[] = {
      {"none", {}, InstallerStatus::kSuccess, "", {}},
      {"unknown first, then a warning and OK",
       {"x", "1", "y", "2", "z", "3"},
       InstallerStatus::kError,
       "Unrecognized attribute \"x\". (AttributeParser::Parse)",
       {"y=2", "z=3"}},
      {"a warning after OK", {"z", "1", "y", "2"}, InstallerStatus::kWarning, "y warns", {"z=1", "y=2"}},
      {"the later of two errors wins", {"fail", "a", "q", "b"}, InstallerStatus::kError,
       "Unrecognized attribute \"q\". (AttributeParser::Parse)", {}},
      {"names are case-sensitive", {"Y", "1"}, InstallerStatus::kError,
       "Unrecognized attribute \"Y\". (AttributeParser::Parse)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Element element;
    std::vector<const char*> attributes = c.attributes;
    // Parse gets no count, so the null is what ends the list.
    attributes.push_back(nullptr);
    InstallerStatus status = Attributes().Parse(element, attributes.data());
    EXPECT_EQ(status.level, c.level);
    EXPECT_EQ(status.message, c.message);
    EXPECT_EQ(element.calls, c.calls);
  }
}

// The binding names Element::SetMessage, but a call through a pointer to a virtual member goes to
// the override of the actual object.
TEST(AttributeParser, VirtualHandlersReachTheObjectsOwnOperation) {
  Derived derived;
  const char* attributes[] = {"message", "hello", nullptr};
  EXPECT_EQ(Attributes().Parse(derived, attributes).level, InstallerStatus::kSuccess);
  EXPECT_EQ(derived.calls, std::vector<std::string>{"derived message=hello"});
}

TEST(AttributeParser, ReadsAtMost1024BindingsUpToTheFirstNullName) {
  std::vector<std::string> names;
  for (int i = 0; i < 1030; ++i) names.push_back("a" + std::to_string(i));
  std::vector<AttributeParser<Element>::Binding> bindings;
  // The bindings point into the strings, so the list of names has to be complete first; growing it
  // later could move them.
  for (const std::string& name : names) bindings.push_back({name.c_str(), &Element::SetZ});
  bindings.push_back({nullptr, nullptr});
  // The null stands behind 1030 bindings, so the limit of 1024 is what ends the reading: a1023 is
  // the last one kept and a1024 is unknown.
  AttributeParser<Element> big(bindings.data());
  // Here the null comes first, and "y" behind it is never read.
  const AttributeParser<Element> shortList{{"z", &Element::SetZ}, {nullptr, nullptr}, {"y", &Element::SetY}};

  struct Case {
    const AttributeParser<Element>* parser;
    const char* attribute;
    int32_t level;
  } cases[] = {
      {&big, "a0", InstallerStatus::kSuccess},
      {&big, "a1023", InstallerStatus::kSuccess},
      {&big, "a1024", InstallerStatus::kError},
      {&shortList, "z", InstallerStatus::kSuccess},
      {&shortList, "y", InstallerStatus::kError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute);
    Element element;
    const char* attributes[] = {c.attribute, "v", nullptr};
    EXPECT_EQ(c.parser->Parse(element, attributes).level, c.level);
  }
}
