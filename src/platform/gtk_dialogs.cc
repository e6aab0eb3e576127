/*
 * Shows message boxes, file prompts and a progress window with GTK in a program that runs no main
 * loop: each dialog loops by itself until answered, and settle() then handles the events left
 * over. askPath() repeats runChooser() until the name passes the rules of file_names.h, with
 * runTextDialog() for the notes and the replace question between rounds. The progress window is
 * what stays between calls, from the first showProgress() to endProgress(). open() must succeed
 * before the rest is used, as it starts GTK.
 */
#include "platform/gtk_dialogs.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "platform/file_filters.h"
#include "platform/file_names.h"

namespace facetor {
namespace {

namespace fs = std::filesystem;

// Memory that GLib allocated has to go back through g_free(), not delete.
struct GFreeDeleter {
  void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

/// GTK shows only UTF-8. Paths are bytes: anything that is not UTF-8 is shown replaced.
std::string displayable(const std::string& text) {
  // g_utf8_make_valid() returns a new string, which GText frees once the result has been copied
  // from it.
  GText valid(g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size())));
  return valid.get();
}

/// Lets GTK handle what the closed dialog left behind (unmapping it above all), so that no
/// frozen dialog stays on screen while the conversion works. There is no main loop to do it.
void settle() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// Information leaves the switch for the last return, which also serves a value outside the
// enumeration.
const char* iconName(IconKind icon) {
  switch (icon) {
    case IconKind::Error:
      return "dialog-error";
    case IconKind::Warning:
      return "dialog-warning";
    case IconKind::Information:
      break;
  }
  return "dialog-information";
}

/// A modal dialog with an icon and a text, and the buttons the caller adds; `defaultResponse`
/// is what Return gives. Returns the response.
int runTextDialog(const std::string& title, const char* icon, const std::string& text,
                  std::initializer_list<std::pair<const char*, int>> buttons, int defaultResponse) {
  GtkWidget* dialog = gtk_dialog_new();
  GtkWindow* window = GTK_WINDOW(dialog);
  gtk_window_set_title(window, displayable(title).c_str());
  gtk_window_set_modal(window, TRUE);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_set_icon_name(window, icon);
  // Wide enough for the caption in the title bar, as the Windows box sizes itself to it.
  gtk_widget_set_size_request(dialog, 420, -1);
  for (const auto& [label, response] : buttons) {
    // An underscore in a label marks the letter that, with Alt, presses the button.
    gtk_dialog_add_button(GTK_DIALOG(dialog), label, response);
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), defaultResponse);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 18);
  gtk_container_set_border_width(GTK_CONTAINER(row), 12);
  GtkWidget* image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG);
  gtk_widget_set_valign(image, GTK_ALIGN_START);
  gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
  GtkWidget* label = gtk_label_new(displayable(text).c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 72);
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);  // a path in a message can be copied
  // A selectable label would otherwise take part in keyboard focus, which is meant for the
  // buttons.
  gtk_widget_set_can_focus(label, FALSE);
  gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row, TRUE, TRUE, 0);
  // This shows only the row and its contents; the dialog itself appears with gtk_window_present(),
  // after the focus is set.
  gtk_widget_show_all(row);

  // Return presses the button that has the focus, so the focus goes to the default one as well.
  // For the replace question that is No.
  GtkWidget* chosen = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), defaultResponse);
  if (chosen != nullptr) gtk_widget_grab_focus(chosen);
  gtk_window_present(window);
  // Closing the window without a button gives GTK_RESPONSE_DELETE_EVENT, so a caller must test for
  // the response it wants rather than for the one it does not.
  int response = gtk_dialog_run(GTK_DIALOG(dialog));
  // gtk_dialog_run() leaves the dialog in existence, so it is destroyed here, and settle() can
  // then take it off the screen.
  gtk_widget_destroy(dialog);
  settle();
  return response;
}

std::string currentDirectory() {
  std::error_code error;
  fs::path current = fs::current_path(error);
  // An empty result makes runChooser() set no folder and leave the choice to GTK.
  return error ? std::string() : current.string();
}

/// The folder a Save prompt starts in and the name it offers, from the run's derived path.
std::pair<std::string, std::string> folderAndName(const std::string& path) {
  if (path.empty()) return {currentDirectory(), std::string()};
  fs::path absolute(absolutePath(path));
  // "/work/plate.x3d" gives "/work" and "plate.x3d".
  return {absolute.parent_path().string(), absolute.filename().string()};
}

}  // namespace

/// The progress window: its text and its bar.
struct GtkDialogs::ProgressWindow {
  // GTK owns the widgets: destroying the window destroys the label and the bar inside it, so the
  // three pointers end together.
  GtkWidget* window = nullptr;
  GtkWidget* label = nullptr;
  GtkWidget* bar = nullptr;
};

GtkDialogs::~GtkDialogs() { endProgress(); }

void GtkDialogs::showProgress(const std::string& text) {
  // The window is built on the first call only; later calls change its text and bar.
  if (progress_ == nullptr) {
    progress_ = std::make_unique<ProgressWindow>();
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* shown = GTK_WINDOW(window);
    gtk_window_set_title(shown, "facetor: converting");
    gtk_window_set_deletable(shown, FALSE);
    gtk_window_set_resizable(shown, FALSE);
    gtk_window_set_position(shown, GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(shown, TRUE);
    gtk_window_set_type_hint(shown, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_widget_set_size_request(window, 360, -1);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_container_set_border_width(GTK_CONTAINER(column), 12);
    progress_->label = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(progress_->label), 0.0f);
    // Cut in the middle, a long text keeps both its start and its end in view, and so a percentage
    // at the end.
    gtk_label_set_ellipsize(GTK_LABEL(progress_->label), PANGO_ELLIPSIZE_MIDDLE);
    progress_->bar = gtk_progress_bar_new();
    gtk_box_pack_start(GTK_BOX(column), progress_->label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), progress_->bar, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), column);
    gtk_widget_show_all(window);
    progress_->window = window;
  }
  gtk_label_set_text(GTK_LABEL(progress_->label), displayable(text).c_str());
  // "45% read" fills the bar; a color being written moves it.
  std::size_t percent = text.rfind("% read");
  // In "plate.dxf: 45% read" the "% read" is at 13 and the last space before it at 10, so the
  // digits run from 11 up to 13 and the fraction becomes 0.45. The number needs a space before it;
  // without one the bar only moves.
  std::size_t digits = text.rfind(' ', percent);
  if (percent != std::string::npos && digits != std::string::npos) {
    // from_chars() leaves this at 0 when no number stands there.
    int share = 0;
    std::from_chars(text.data() + digits + 1, text.data() + percent, share);
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress_->bar), share / 100.0);
  } else {
    // Each call moves the bar one step, so it moves only as often as showProgress() is called.
    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(progress_->bar));
  }
  // Without a main loop, the new text and bar are drawn by the events handled here.
  settle();
}

void GtkDialogs::endProgress() {
  if (progress_ == nullptr) return;
  gtk_widget_destroy(progress_->window);
  // With progress_ null again, a later showProgress() builds a new window and a second
  // endProgress() does nothing.
  progress_.reset();
  settle();
}

std::unique_ptr<GtkDialogs> GtkDialogs::open() {
  // gtk_init_check() reports a display that cannot be opened, where gtk_init() would end the
  // program.
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  return std::unique_ptr<GtkDialogs>(new GtkDialogs());
}

int GtkDialogs::messageBox(IconKind icon, const std::string& text, const std::string& caption) {
  runTextDialog(caption, iconName(icon), text, {{"_OK", GTK_RESPONSE_OK}}, GTK_RESPONSE_OK);
  // The response is ignored: closing the box by other means than its button also counts as OK.
  return kIdOk;
}

std::optional<std::string> GtkDialogs::askPath(const FilePrompt& prompt,
                                               const std::string& initialName) {
  // An Open prompt makes no use of `initialName`; a Save prompt takes both its folder and its name
  // from it.
  auto [folder, name] = prompt.kind == PromptKind::Open
                            ? std::pair{currentDirectory(), std::string()}
                            : folderAndName(initialName);
  for (;;) {
    std::optional<std::string> chosen = runChooser(prompt, folder, name);
    if (!chosen) return std::nullopt;
    if (prompt.kind == PromptKind::Open) {
      if (auto found = existingFileFor(*chosen, prompt.defaultExtension)) return found;
      runTextDialog(prompt.title, "dialog-warning",
                    *chosen + "\nFile not found.\nCheck the file name and try again.",
                    {{"_OK", GTK_RESPONSE_OK}}, GTK_RESPONSE_OK);
      // The next round starts in the folder of the name that was not found.
      folder = folderAndName(*chosen).first;
      continue;
    }
    // The extension is added before the tests below, so that they look at the name that will be
    // written.
    std::string path = withDefaultExtension(*chosen, prompt.defaultExtension);
    std::error_code error;
    if (fs::is_directory(path, error)) {
      // A folder cannot be written as a file, so the chooser opens again inside it, with no name
      // offered.
      folder = path;
      name.clear();
      continue;
    }
    if (!pathTaken(path) || confirmReplace(prompt, path)) return path;
    // After a refusal the chooser returns with the same folder and name, extension included, ready
    // to be edited.
    std::tie(folder, name) = folderAndName(path);
  }
}

std::optional<std::string> GtkDialogs::runChooser(const FilePrompt& prompt,
                                                  const std::string& folder,
                                                  const std::string& name) {
  bool open = prompt.kind == PromptKind::Open;
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      prompt.title, nullptr, open ? GTK_FILE_CHOOSER_ACTION_OPEN : GTK_FILE_CHOOSER_ACTION_SAVE,
      open ? "_Open" : "_Save", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  // Only local files are offered, as the result has to be a path and not a remote address.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  // The replace question comes after the default extension is added, from askPath.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);

  std::vector<FileFilter> filters = parseFilterList(resourceText(prompt.filterResource));
  for (std::size_t i = 0; i < filters.size(); ++i) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, filters[i].name.c_str());
    for (const std::string& pattern : filters[i].patterns) {
      gtk_file_filter_add_pattern(filter, caseBlindPattern(pattern).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the reference
    // The first entry of the list is the filter in force when the chooser opens.
    if (i == 0) gtk_file_chooser_set_filter(chooser, filter);
  }

  if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  // GTK accepts a suggested name only in a chooser that saves.
  if (!open) gtk_file_chooser_set_current_name(chooser, displayable(name).c_str());

  std::optional<std::string> chosen;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(native)) == GTK_RESPONSE_ACCEPT) {
    GText filename(gtk_file_chooser_get_filename(chooser));
    // A choice without a local path leaves the result empty, which askPath() takes as cancelled.
    if (filename != nullptr) chosen = std::string(filename.get());
  }
  // A native chooser is no widget, so it is released by dropping its reference; the name has been
  // copied by then.
  g_object_unref(native);
  settle();
  return chosen;
}

bool GtkDialogs::confirmReplace(const FilePrompt& prompt, const std::string& path) {
  std::string text =
      fs::path(path).filename().string() + " already exists.\nDo you want to replace it?";
  // Only Yes replaces the file; closing the question counts as No.
  return runTextDialog(prompt.title, "dialog-warning", text,
                       {{"_No", GTK_RESPONSE_NO}, {"_Yes", GTK_RESPONSE_YES}},
                       GTK_RESPONSE_NO) == GTK_RESPONSE_YES;
}

}  // namespace facetor

// The module's one export; everything else in it is hidden.
extern "C" __attribute__((visibility("default"))) facetor::DesktopDialogs*
FACETOR_OPEN_DESKTOP_DIALOGS() {
  // release() passes ownership to the caller. A null from open() stays null, so a missing display
  // and a lack of memory look the same to the program, and bad_alloc does not cross the C
  // interface.
  try {
    return facetor::GtkDialogs::open().release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
