/*
 * Evaluates the conditions of <if> elements and tracks which nesting levels skip their content.
 * StartIf lets the attribute table fold each condition into acc_, then pushes one level with its
 * skip flag. StartElse and EndElse both flip the innermost flag, and EndIf removes it. Throughout,
 * skippingLevels_ equals the number of true flags in levels_, so zero means that no open level
 * skips.
 */
#include "Corvanta/Installer/FileList/ConditionalParsing.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/Foundation/NameTable.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

// The value is expanded first, so a condition's name may itself be built from product symbols.
bool ComparisonParser::Test(const char* value) { return TheConditions.IsSet(Symbols.Expand(value).c_str()); }

// Once acc decides the outcome the value is neither expanded nor looked up.
InstallerStatus ComparisonParser::OrTrue(const char* value) {
  if (!acc_) acc_ = Test(value);
  return InstallerStatus::OK;
}
InstallerStatus ComparisonParser::OrFalse(const char* value) {
  if (!acc_) acc_ = !Test(value);
  return InstallerStatus::OK;
}
// An AND can only turn a true acc_ false. Since acc_ starts false, and_ attributes have an effect
// only after an OR attribute has made it true.
InstallerStatus ComparisonParser::AndTrue(const char* value) {
  if (acc_) acc_ = Test(value);
  return InstallerStatus::OK;
}
InstallerStatus ComparisonParser::AndFalse(const char* value) {
  if (acc_) acc_ = !Test(value);
  return InstallerStatus::OK;
}

InstallerStatus ComparisonParser::StartIf(const char* const* attributes) {
  using P = ComparisonParser;
  // Built on first use; the digits only make the names distinct, they set no order.
  static const AttributeParser<ComparisonParser>::Binding bindings[] = {
      {"true_condition", &P::OrTrue},          {"or_true_condition", &P::OrTrue},
      {"or_true_condition1", &P::OrTrue},      {"or_true_condition2", &P::OrTrue},
      {"or_true_condition3", &P::OrTrue},      {"or_true_condition4", &P::OrTrue},
      {"or_true_condition5", &P::OrTrue},      {"or_true_condition6", &P::OrTrue},
      {"or_true_condition7", &P::OrTrue},      {"or_true_condition8", &P::OrTrue},
      {"or_true_condition9", &P::OrTrue},      {"false_condition", &P::OrFalse},
      {"or_false_condition", &P::OrFalse},     {"or_false_condition1", &P::OrFalse},
      {"or_false_condition2", &P::OrFalse},    {"or_false_condition3", &P::OrFalse},
      {"or_false_condition4", &P::OrFalse},    {"or_false_condition5", &P::OrFalse},
      {"or_false_condition6", &P::OrFalse},    {"or_false_condition7", &P::OrFalse},
      {"or_false_condition8", &P::OrFalse},    {"or_false_condition9", &P::OrFalse},
      {"and_true_condition", &P::AndTrue},     {"and_true_condition1", &P::AndTrue},
      {"and_true_condition2", &P::AndTrue},    {"and_true_condition3", &P::AndTrue},
      {"and_true_condition4", &P::AndTrue},    {"and_true_condition5", &P::AndTrue},
      {"and_true_condition6", &P::AndTrue},    {"and_true_condition7", &P::AndTrue},
      {"and_true_condition8", &P::AndTrue},    {"and_true_condition9", &P::AndTrue},
      {"and_false_condition", &P::AndFalse},   {"and_false_condition1", &P::AndFalse},
      {"and_false_condition2", &P::AndFalse},  {"and_false_condition3", &P::AndFalse},
      {"and_false_condition4", &P::AndFalse},  {"and_false_condition5", &P::AndFalse},
      {"and_false_condition6", &P::AndFalse},  {"and_false_condition7", &P::AndFalse},
      {"and_false_condition8", &P::AndFalse},  {"and_false_condition9", &P::AndFalse},
      {nullptr, nullptr},
  };
  static const AttributeParser<ComparisonParser> parser(bindings);
  // The attributes fold one after another with no precedence: A by true_condition, B by
  // and_true_condition, then C by or_true_condition give (A and B) or C.
  acc_ = false;
  InstallerStatus result = parser.Parse(*this, attributes);
  // After an unknown attribute the condition is uncertain: the level still opens, so its </if>
  // closes it and not an outer one, and it skips.
  Push(result.level > InstallerStatus::kWarning || !acc_);
  return result;
}

InstallerStatus ComparisonParser::EndIf() {
  // An end without an open level is ignored, which keeps the count from going below zero.
  if (!levels_.empty()) {
    // The flag must be read before the pop, or a skipping level would stay counted for good.
    if (levels_.back()) --skippingLevels_;
    levels_.pop_back();
  }
  return InstallerStatus::OK;
}

InstallerStatus ComparisonParser::StartElse() {
  InvertInnermost();
  return InstallerStatus::OK;
}

// The second flip restores the flag the <if> had before its <else>, so content between the two
// ends follows the original condition again.
InstallerStatus ComparisonParser::EndElse() {
  InvertInnermost();
  return InstallerStatus::OK;
}

void ComparisonParser::Push(bool skip) {
  levels_.push_back(skip);
  if (skip) ++skippingLevels_;
}

// Outside any <if> the innermost level is an implicit non-skipping one, made real here.
void ComparisonParser::InvertInnermost() {
  if (levels_.empty()) levels_.push_back(false);
  bool skip = !levels_.back();
  levels_.back() = skip;
  // The count moves with the flag. With a skipping outer level and a skipping inner one, an inner
  // <else> takes it from 2 to 1, so its content is still skipped.
  if (skip)
    ++skippingLevels_;
  else
    --skippingLevels_;
}

}  // namespace Corvanta::Installer
