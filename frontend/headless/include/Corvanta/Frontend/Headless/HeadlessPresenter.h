// Who answers the headless run's sheets that need a choice: the licence agreement and the install
// folder. On a terminal the user is asked; otherwise the answers come from a script.
//
// The licence setting CORVANTA_ACCEPT_LICENCE (read at every question) answers for the user:
// "1" agrees, any other value declines. A presenter is used by one sheet at a time.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace Corvanta::Frontend {

class HeadlessPresenter {
 public:
  virtual ~HeadlessPresenter() = default;
  // 1 for the first button (agree), 2 for the second.
  virtual int32_t AnswerLicence(const std::string& documentPath, const std::string& button1,
                                const std::string& button2) = 0;
  // The folder picked, in '/' form, or nothing when the sheet is cancelled. offered is the
  // folder the sheet starts with, appended the folder the installer adds below the choice.
  virtual std::optional<std::string> ChooseFolder(const std::string& offered, const std::string& appended,
                                                  const std::string& productName, uint64_t requiredBytes) = 0;
};

// The licence setting: 1 when CORVANTA_ACCEPT_LICENCE is "1", 2 when it holds anything else, 0
// when it is not set.
int32_t LicenceSetting();

// Asks on `out` and reads one line per answer from the descriptor `in` (neither is owned). The
// licence setting answers without asking; the end of the input declines and cancels.
class TerminalPresenter final : public HeadlessPresenter {
 public:
  explicit TerminalPresenter(int in = 0, FILE* out = stdout);
  int32_t AnswerLicence(const std::string& documentPath, const std::string& button1,
                        const std::string& button2) override;
  std::optional<std::string> ChooseFolder(const std::string& offered, const std::string& appended,
                                          const std::string& productName, uint64_t requiredBytes) override;

 private:
  // One line without its end; nothing at the end of the input.
  std::optional<std::string> ReadLine();
  int in_;
  FILE* out_;
};

// Answers from a script, in turn. After the licence answers the licence setting decides, and
// without it the licence is declined; after the folder answers the offered folder is taken.
class ScriptedPresenter final : public HeadlessPresenter {
 public:
  struct Script {
    std::vector<int32_t> licence;
    std::vector<std::optional<std::string>> folders;  // nothing: cancel
  };
  explicit ScriptedPresenter(Script script = {});
  int32_t AnswerLicence(const std::string& documentPath, const std::string& button1,
                        const std::string& button2) override;
  std::optional<std::string> ChooseFolder(const std::string& offered, const std::string& appended,
                                          const std::string& productName, uint64_t requiredBytes) override;

 private:
  Script script_;
  size_t nextLicence_ = 0;
  size_t nextFolder_ = 0;
};

}  // namespace Corvanta::Frontend
