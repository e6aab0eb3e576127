#include "platform/posix_platform.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/console_prompts.h"
#include "platform/desktop_dialogs.h"

namespace facetor {
namespace {

namespace fs = std::filesystem;

/// The program's own file, through /proc/self/exe (so a link to it elsewhere changes nothing);
/// empty when unknown.
fs::path programFile() {
  std::error_code error;
  fs::path path = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : path;
}

/// Messages and prompts as dialogs when there are dialogs; otherwise messages go to the
/// standard streams and the file prompts read the standard input.
class PosixPlatform : public Platform {
 public:
  explicit PosixPlatform(std::unique_ptr<DesktopDialogs> dialogs) : dialogs_(std::move(dialogs)) {}

  std::string executablePath() override {
    const fs::path path = programFile();
    if (path.empty()) return {};
    // The executable has no extension. A "." of our own marks where it would start, so the
    // settings file becomes "<path>.cfg" even when a folder name holds a dot.
    return path.string() + ".";
  }

  int messageBox(IconKind icon, const std::string& text, const std::string& caption) override {
    endProgress();
    if (dialogs_) return dialogs_->messageBox(icon, text, caption);
    switch (icon) {
      case IconKind::Error:
        std::cerr << "facetor: error: " << text << '\n' << std::flush;
        break;
      case IconKind::Warning:
        std::cerr << "facetor: warning: " << text << '\n' << std::flush;
        break;
      case IconKind::Information:
        std::cout << text << '\n' << std::flush;
        break;
    }
    return kIdOk;
  }

  std::optional<std::string> askPath(const FilePrompt& prompt,
                                     const std::string& initialName) override {
    endProgress();
    if (dialogs_) return dialogs_->askPath(prompt, initialName);
    return prompts_.ask(prompt, initialName);
  }

  std::int64_t calendarSeconds() override { return static_cast<std::int64_t>(std::time(nullptr)); }

  LocalTime localTime() override {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return {1970, 1, 1, 0, 0, 0};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
  }

  bool caseSensitivePaths() const override { return true; }
  void setThreadLocale() override {}
  bool explainsFailures() const override { return true; }
  bool messagesInBoxes() const override { return dialogs_ != nullptr; }

  // On a console the progress is a line of standard error that is written over, and only
  // where a terminal shows it: in a file or a pipe it would be noise.
  void showProgress(const std::string& text) override {
    if (dialogs_) {
      dialogs_->showProgress(text);
    } else if (progressOnTerminal_) {
      std::cerr << "\rfacetor: " << text << "\x1b[K" << std::flush;
    }
    progressShown_ = true;
  }

  void endProgress() override {
    if (!progressShown_) return;
    progressShown_ = false;
    if (dialogs_) {
      dialogs_->endProgress();
    } else if (progressOnTerminal_) {
      std::cerr << "\r\x1b[K" << std::flush;
    }
  }

 private:
  std::unique_ptr<DesktopDialogs> dialogs_;
  ConsolePrompts prompts_{std::cin, std::cerr, isatty(0) != 0};
  const bool progressOnTerminal_ = isatty(STDERR_FILENO) != 0;
  bool progressShown_ = false;
};

void warnOfConsole(const std::string& reason) {
  std::cerr << "facetor: warning: " << reason << "; using the console\n" << std::flush;
}

#ifdef FACETOR_DIALOGS_MODULE
using OpenDesktopDialogs = decltype(&FACETOR_OPEN_DESKTOP_DIALOGS);

/// The places of the dialogs module, in the order they are tried: beside the program (the
/// build tree; the Debian package's program folder) and the private library folder of an
/// install whose program is in bin.
std::vector<std::string> dialogsModulePlaces() {
  const fs::path program = programFile();
  if (program.empty()) return {};
  const fs::path folder = program.parent_path();
  return {(folder / FACETOR_DIALOGS_MODULE).string(),
          (folder / "../lib/facetor" / FACETOR_DIALOGS_MODULE).lexically_normal().string()};
}

/// Why `module` cannot be used, from the loader's `message`, which names the file itself, and
/// what that means, if anything.
std::string loaderFailure(const std::string& module, const char* message,
                          std::string_view meaning = {}) {
  std::string_view reason = message != nullptr ? message : "unknown error";
  if (reason.starts_with(module + ": ")) reason.remove_prefix(module.size() + 2);
  return "cannot load the dialogs from " + module + " (" + std::string(meaning) +
         std::string(reason) + ")";
}

/// The module's factory, or nothing with the reason in `failure`. The first place that holds
/// a file is the module; when none does, the loader says so of the first.
OpenDesktopDialogs loadDialogsModule(std::string& failure) {
  std::vector<std::string> places = dialogsModulePlaces();
  if (places.empty()) {
    failure = "cannot load the dialogs: the program's own path is unknown";
    return nullptr;
  }
  const std::string* module = &places.front();
  for (const std::string& place : places) {
    if (access(place.c_str(), F_OK) == 0) {
      module = &place;
      break;
    }
  }
  // Once loaded the module stays to the end of the process: GTK cannot be unloaded.
  void* handle = dlopen(module->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    failure = loaderFailure(*module, dlerror());
    return nullptr;
  }
  void* factory = dlsym(handle, FACETOR_OPEN_DESKTOP_DIALOGS_NAME);
  if (factory == nullptr) {
    failure = loaderFailure(*module, dlerror(), "a module of another version: ");
    dlclose(handle);
    return nullptr;
  }
  return reinterpret_cast<OpenDesktopDialogs>(factory);
}

/// The dialogs of the desktop, when they can be shown. When they were `asked` for and cannot
/// be, a warning says why.
std::unique_ptr<DesktopDialogs> openDialogs(bool asked) {
  std::string failure;
  OpenDesktopDialogs open = loadDialogsModule(failure);
  if (open == nullptr) {
    if (asked) warnOfConsole(failure);
    return nullptr;
  }
  std::unique_ptr<DesktopDialogs> dialogs(open());
  if (asked && !dialogs) warnOfConsole("no display can be opened");
  return dialogs;
}
#else
/// A build without the dialogs has no module to load, and so never a display to open.
std::unique_ptr<DesktopDialogs> openDialogs(bool asked) {
  if (asked) warnOfConsole("no display can be opened");
  return nullptr;
}
#endif

}  // namespace

std::unique_ptr<Platform> makePosixPlatform(Interface interface) {
  std::unique_ptr<DesktopDialogs> dialogs;
  bool asked = interface == Interface::Dialogs;
  // Unasked, the dialogs are not even looked for where no display is named: a batch run with
  // its input from /dev/null on a machine without a desktop starts as fast as in a terminal.
  bool displayNamed = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
  if (asked || (interface == Interface::Automatic && isatty(STDIN_FILENO) == 0 && displayNamed)) {
    dialogs = openDialogs(asked);
  }
  return std::make_unique<PosixPlatform>(std::move(dialogs));
}

std::unique_ptr<Platform> makePlatform() { return makePosixPlatform(Interface::Automatic); }

}  // namespace facetor
