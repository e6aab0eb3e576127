#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace facetor {

/// The dialogs of a desktop, as a loadable module offers them to the program: the program
/// itself links none of the desktop's libraries, and a run that shows no dialog never loads
/// them. Every call is modal and runs to its end before it returns.
class DesktopDialogs {
 public:
  virtual ~DesktopDialogs() = default;

  /// A box with the icon of `icon`, `text`, `caption` as its title and one OK button.
  /// Returns kIdOk once it is closed.
  virtual int messageBox(IconKind icon, const std::string& text, const std::string& caption) = 0;

  /// The file prompt `prompt`, starting with `initialName`; keeps the promises of
  /// Platform::askPath. Nothing when the user cancelled.
  virtual std::optional<std::string> askPath(const FilePrompt& prompt,
                                             const std::string& initialName) = 0;

  /// A window that shows `text` as the progress of a long conversion until endProgress(); a
  /// second call changes its text.
  virtual void showProgress(const std::string& text) = 0;
  virtual void endProgress() = 0;
};

}  // namespace facetor

/// The version of what crosses between the program and its dialogs module: the class above,
/// the types of platform.h it passes, and the standard library's strings and optionals, as
/// this build lays them out. Raise it with any change to them. It is part of the name of the
/// module's one export, so that the program refuses a module of another version rather than
/// call into it.
#define FACETOR_DESKTOP_DIALOGS_VERSION 1

#define FACETOR_DIALOGS_PASTE_(name, version) name##version
#define FACETOR_DIALOGS_PASTE(name, version) FACETOR_DIALOGS_PASTE_(name, version)
#define FACETOR_DIALOGS_TEXT_(name) #name
#define FACETOR_DIALOGS_TEXT(name) FACETOR_DIALOGS_TEXT_(name)

/// The module's export: facetor_open_desktop_dialogs_v1 for version 1.
#define FACETOR_OPEN_DESKTOP_DIALOGS \
  FACETOR_DIALOGS_PASTE(facetor_open_desktop_dialogs_v, FACETOR_DESKTOP_DIALOGS_VERSION)
/// Its name as the program looks it up.
#define FACETOR_OPEN_DESKTOP_DIALOGS_NAME FACETOR_DIALOGS_TEXT(FACETOR_OPEN_DESKTOP_DIALOGS)

/// Connects to the display and returns the dialogs, which the caller deletes; null when no
/// display can be opened (nothing is printed then). The module stays loaded for as long as
/// the process runs.
extern "C" facetor::DesktopDialogs* FACETOR_OPEN_DESKTOP_DIALOGS();
