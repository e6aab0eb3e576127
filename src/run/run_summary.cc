/*
 * Gathers the outcome of each drawing in a run and reports them together at the end. A drawing is
 * converted through platform(), add() then files its path as converted or failed, and show()
 * builds one text from the two lists. Where messages are boxes, platform() hands out a recorder
 * that holds their texts until add() takes them. So add() has to follow each conversion before the
 * next begins, or the messages of two drawings would merge.
 */
#include "run/run_summary.h"

#include <utility>

#include "run/report.h"

namespace facetor {

/// Passes everything on to the platform but the message boxes, whose texts it keeps.
class RunSummary::Recorder : public Platform {
 public:
  explicit Recorder(Platform& platform) : platform_(platform) {}

  std::string takeMessages() { return std::exchange(messages_, std::string()); }

  // Answers OK at once without showing anything; the icon and the caption are dropped, and a blank
  // line parts several messages of one drawing.
  int messageBox(IconKind, const std::string& text, const std::string&) override {
    if (!messages_.empty()) messages_ += "\n\n";
    messages_ += text;
    return kIdOk;
  }
  std::string executablePath() override { return platform_.executablePath(); }
  std::optional<std::string> askPath(const FilePrompt& prompt,
                                     const std::string& initialName) override {
    return platform_.askPath(prompt, initialName);
  }
  std::int64_t calendarSeconds() override { return platform_.calendarSeconds(); }
  LocalTime localTime() override { return platform_.localTime(); }
  bool caseSensitivePaths() const override { return platform_.caseSensitivePaths(); }
  void setThreadLocale() override { platform_.setThreadLocale(); }
  bool explainsFailures() const override { return platform_.explainsFailures(); }
  bool messagesInBoxes() const override { return platform_.messagesInBoxes(); }
  void showProgress(const std::string& text) override { platform_.showProgress(text); }
  void endProgress() override { platform_.endProgress(); }
  std::int64_t steadyMilliseconds() override { return platform_.steadyMilliseconds(); }

 private:
  Platform& platform_;
  std::string messages_;
};

RunSummary::RunSummary(Platform& platform) : platform_(platform) {
  if (platform.messagesInBoxes()) recorder_ = std::make_unique<Recorder>(platform);
}

// Defined here, where Recorder is a complete type, as the unique_ptr needs to delete it.
RunSummary::~RunSummary() = default;

Platform& RunSummary::platform() {
  if (recorder_ != nullptr) return *recorder_;
  return platform_;
}

void RunSummary::add(const DerivedNames& names, int status) {
  // Taken for a converted drawing too, and then dropped, so that its messages don't turn up under
  // a later failure.
  std::string messages = recorder_ != nullptr ? recorder_->takeMessages() : std::string();
  if (status == 0) {
    converted_.push_back(names.dxfPath);
  } else {
    failed_.push_back({names.dxfPath, std::move(messages)});
  }
}

int RunSummary::show() {
  const IconKind icon = failed_.empty() ? IconKind::Information : IconKind::Error;
  const std::string text = recorder_ != nullptr
                               ? boxText(converted_, failed_)
                               : consoleText(converted_.size() + failed_.size(), failed_);
  // Goes to the real platform, not through platform(): the recorder would swallow the summary.
  platform_.messageBox(icon, text, std::string(kCaption));
  return failed_.empty() ? 0 : -1;
}

std::string RunSummary::consoleText(std::size_t total, const std::vector<Failed>& failed) {
  // The subtraction is unsigned, so `total` must count the failed drawings as well.
  std::string text = std::to_string(total - failed.size()) + " of " + std::to_string(total) +
                     " drawings converted";
  for (std::size_t i = 0; i < failed.size(); ++i) {
    text.append(i == 0 ? "; failed: " : ", ").append(failed[i].dxfPath);
  }
  return text;
}

std::string RunSummary::boxText(const std::vector<std::string>& converted,
                                const std::vector<Failed>& failed) {
  const std::size_t total = converted.size() + failed.size();
  std::string text =
      std::to_string(converted.size()) + " of " + std::to_string(total) + " drawings converted";
  // With kListed at 20, 23 paths give 20 lines and "... and 3 more"; exactly 20 add nothing.
  auto more = [&text](std::size_t count) {
    if (count > kListed) text += "\n... and " + std::to_string(count - kListed) + " more";
  };
  for (std::size_t i = 0; i < converted.size() && i < kListed; ++i) {
    text.append(i == 0 ? ":\n" : "\n").append(converted[i]);
  }
  more(converted.size());
  for (std::size_t i = 0; i < failed.size() && i < kListed; ++i) {
    text.append(i == 0 ? "\n\nFailed:" : "").append("\n\n");
    text.append(failed[i].dxfPath).append(":\n").append(failed[i].message);
  }
  more(failed.size());
  return text;
}

}  // namespace facetor
