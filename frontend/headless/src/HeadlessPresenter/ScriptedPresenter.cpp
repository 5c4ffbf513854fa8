/*
 * Answers the licence and folder questions from a prepared script, one entry for each question in
 * order, without asking anyone. Each list has its own position, so the two kinds of question may
 * come in any mix.
 */
#include "Corvanta/Frontend/Headless/HeadlessPresenter.h"

namespace Corvanta::Frontend {

ScriptedPresenter::ScriptedPresenter(Script script) : script_(std::move(script)) {}

int32_t ScriptedPresenter::AnswerLicence(const std::string&, const std::string&, const std::string&) {
  if (nextLicence_ < script_.licence.size()) return script_.licence[nextLicence_++];
  // With the script used up, the environment decides; 0 means it is unset.
  int32_t setting = LicenceSetting();
  return setting ? setting : 2;  // nobody agreed
}

std::optional<std::string> ScriptedPresenter::ChooseFolder(const std::string& offered, const std::string&,
                                                           const std::string&, uint64_t) {
  // Once the scripted folders run out, the offered folder is accepted; a scripted entry is
  // returned as it is.
  if (nextFolder_ < script_.folders.size()) return script_.folders[nextFolder_++];
  return offered;
}

}  // namespace Corvanta::Frontend
