#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace facetor::testing {

/// A platform for tests: prompts answer from a script, the clock is fixed, and every message
/// box is kept with its icon kind, text and caption.
class FakePlatform : public Platform {
 public:
  struct Box {
    IconKind icon;
    std::string text;
    std::string caption;
  };
  struct Prompt {
    FilePrompt prompt;
    std::string initialName;
  };

  std::string executablePath() override { return modulePath; }

  int messageBox(IconKind icon, const std::string& text, const std::string& caption) override {
    boxes.push_back({icon, text, caption});
    return kIdOk;
  }

  std::optional<std::string> askPath(const FilePrompt& prompt,
                                     const std::string& initialName) override {
    prompts.push_back({prompt, initialName});
    if (answers.empty()) return std::nullopt;
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::int64_t calendarSeconds() override { return seconds; }
  LocalTime localTime() override { return time; }
  bool caseSensitivePaths() const override { return caseSensitive; }
  void setThreadLocale() override { ++localeCalls; }
  bool explainsFailures() const override { return explains; }
  bool messagesInBoxes() const override { return boxesShown; }
  void showProgress(const std::string& text) override { progress.push_back(text); }
  void endProgress() override { progress.push_back(""); }
  std::int64_t steadyMilliseconds() override { return steady += tick; }

  // The script and the record.
  std::string modulePath = "facetor.exe";
  std::deque<std::optional<std::string>> answers;  // nullopt: the user cancels
  std::int64_t seconds = 1718446530;               // 2024-06-15 10:15:30 UTC
  LocalTime time{2024, 6, 15, 10, 15, 30};
  bool caseSensitive = true;
  int localeCalls = 0;
  bool explains = false;  // as the Windows program: fixed texts alone
  bool boxesShown = true;    // false: messages are console lines
  std::int64_t steady = 0;   // the steady clock, which moves by `tick` at every reading
  std::int64_t tick = 0;
  std::vector<std::string> progress;  // every progress shown; "" where it was taken away
  std::vector<Box> boxes;
  std::vector<Prompt> prompts;
};

}  // namespace facetor::testing
