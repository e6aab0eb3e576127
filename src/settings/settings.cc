#include "settings/settings.h"

#include <cstdio>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif
#include <filesystem>
#include <system_error>

#include "dxf/numbers.h"
#include "platform/native_path.h"

namespace facetor {
namespace {

constexpr std::string_view kBeginWithScaleBox = "BEGIN_WITH_SCALEBOX";
constexpr std::string_view kBeginWithoutScaleBox = "BEGIN_WITHOUT_SCALEBOX";
constexpr std::string_view kEndWithRotation = "END_WITH_ROTATION";
constexpr std::string_view kEndWithoutRotation = "END_WITHOUT_ROTATION";

constexpr std::string_view kDefaultLines[kDefaultSettingsLines] = {
    kSettingsHeader,
    kBeginWithScaleBox,
    "0",
    "diffuseColor='0 0 0'",
    "1",
    "diffuseColor='.9 0 0'",
    "2",
    "diffuseColor='.9 .9 0'",
    "3",
    "diffuseColor='0 .62 0'",
    "4",
    "diffuseColor='0 .9 .9'",
    "5",
    "diffuseColor='0 0 .9'",
    "6",
    "diffuseColor='.9 0 .9'",
    "7",
    "diffuseColor='.77 .8 .85'",
    "8",
    "diffuseColor='.13 .2 .36'",
    "9",
    "diffuseColor='.77 .8 .85'",
    "10",
    "diffuseColor='.81 0 0'",
    "11",
    "diffuseColor='.88 .04 .04'",
    "12",
    "diffuseColor='.63 0 0'",
    "13",
    "diffuseColor='.5 .5 .5'",
    kEndWithRotation,
};

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Writes the default content into `file` and puts it back to its first line; false when the
// content could not be written whole.
bool writeDefaultContent(std::FILE* file) {
  bool written = true;
  for (std::string_view line : kDefaultLines) {
    written = std::fwrite(line.data(), 1, line.size(), file) == line.size() && written;
    written = std::fwrite("\r\n", 1, 2, file) == 2 && written;
  }
  written = std::fflush(file) == 0 && written;
  std::rewind(file);
  return written;
}

#ifdef _WIN32
// Creates the settings file with its default content, open for reading at its first line.
// Returns null when it cannot be created.
std::FILE* createDefaultSettings(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "w+b");
  if (file != nullptr) writeDefaultContent(file);
  return file;
}
#else
// Creates the settings file with its default content, open for reading at its first line;
// null when it cannot be created. Runs started together must never read a half-written file,
// nor replace one that another run has just made: the content is written under a temporary
// name and then linked to the settings file's name, which fails where that name is taken.
// Then the file that took it is read.
std::FILE* createDefaultSettings(const std::string& path) {
  std::string temporary = path + ".XXXXXX";
  int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) return nullptr;
  std::FILE* file = fdopen(descriptor, "w+b");
  if (file == nullptr) {
    close(descriptor);
    unlink(temporary.c_str());
    return nullptr;
  }
  const bool whole = writeDefaultContent(file);
  // mkstemp makes the file for its owner alone; the settings file is everyone's to read.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);
  const bool linked = whole && link(temporary.c_str(), path.c_str()) == 0;
  const int linkError = linked || !whole ? 0 : errno;
  unlink(temporary.c_str());
  if (linked) return file;
  std::fclose(file);
  if (linkError == EEXIST) return std::fopen(path.c_str(), "rb");
  if (linkError == 0) return nullptr;
  // A file system without hard links: the file is made in place, where the name is free.
  file = std::fopen(path.c_str(), "w+bx");
  if (file != nullptr) writeDefaultContent(file);
  return file;
}
#endif

// One pair of the section, given its index line: the material line is read at once, and the
// pair gives its color that material when the index is a color the drawing can use.
void readPair(LineReader& file, std::string_view indexLine, MaterialOverrides& materials) {
  std::size_t start = indexLine.find_first_not_of(' ');
  std::int32_t index = 0;
  bool valid = start != std::string_view::npos && readInt(indexLine.substr(start), index);
  if (!file.readLine()) return;
  std::string_view material = file.line();
  material = material.substr(0, material.find('#'));
  if (valid && index >= 0 && index < static_cast<std::int32_t>(materials.size())) {
    materials[static_cast<std::size_t>(index)] = std::string(material);
  }
}

}  // namespace

ConversionOptions conversionOptions(const SettingsFile& settings) {
  ConversionOptions options;
  options.reader = settings.readAnyLayout ? Reader::AnyLayout : Reader::FixedLayout;
  options.palette = settings.aciPalette ? Palette::StandardIndex : Palette::Builtin;
  options.scene = settings.asDrawn ? Scene::AsDrawn : Scene::Classic;
  options.materials = settings.materials;
  // Without the header the switches are recorded but not heeded.
  options.scaleBox = !settings.headerSeen || settings.scaleBoxOn;
  options.rotation = !settings.headerSeen || settings.rotationOn;
  if (settings.available) {
    options.settingsFile =
        SettingsRecord{settings.headerSeen, settings.scaleBoxOn, settings.rotationOn};
  }
  return options;
}

std::string_view defaultSettingsLine(std::size_t index) { return kDefaultLines[index]; }

std::string settingsPathFor(std::string_view executablePath) {
  std::size_t dot = executablePath.rfind('.');
  std::string path(executablePath.substr(0, dot == std::string_view::npos ? 0 : dot + 1));
  return path + "cfg";
}

bool openSettings(const std::string& path, LineReader& file) {
  // Only a regular file is read, and a new one is made only where nothing bears the name: an
  // existing file that cannot be read is never emptied, and a directory, a pipe or a dangling
  // link is neither read (a pipe would block) nor replaced.
  namespace fs = std::filesystem;
  std::error_code error;
  if (fs::is_regular_file(fs::status(nativePath(path), error))) return file.open(path);
  if (fs::exists(fs::symlink_status(nativePath(path), error))) {
    // A run started together may have made the file since the first look.
    return fs::is_regular_file(fs::status(nativePath(path), error)) && file.open(path);
  }
  std::FILE* created = createDefaultSettings(path);
  if (created == nullptr) return false;
  file.attach(std::make_unique<FileSource>(created));
  return true;
}

namespace {

bool startsSection(std::string_view line) {
  return contains(line, kBeginWithScaleBox) || contains(line, kBeginWithoutScaleBox) ||
         contains(line, kEndWithRotation) || contains(line, kEndWithoutRotation);
}

void readMarkers(std::string_view line, SettingsFile& settings) {
  if (contains(line, kReadAnyLayoutMarker)) settings.readAnyLayout = true;
  if (contains(line, kAciPaletteMarker)) settings.aciPalette = true;
  if (contains(line, kAsDrawnMarker)) settings.asDrawn = true;
  if (contains(line, kHtmlPageMarker)) settings.htmlPage = true;
}

}  // namespace

void readSettingsMarkers(LineReader& file, SettingsFile& settings) {
  if (!file.isOpen()) return;
  // The lines readSettings reads before the section: a last line without a line end is not.
  while (file.readLine() && !file.atFileEnd() && !startsSection(file.line())) {
    readMarkers(file.line(), settings);
  }
  file.restart();
}

SettingsFile readSettings(LineReader& file) {
  SettingsFile settings;
  settings.available = file.isOpen();
  if (!settings.available) return settings;
  bool inSection = false;
  for (;;) {
    bool delivered = file.readLine();
    std::string_view line = file.line();
    if (!delivered || file.atFileEnd() || contains(line, kEndWithRotation) ||
        contains(line, kEndWithoutRotation)) {
      if (delivered && contains(line, kEndWithoutRotation) && !contains(line, kEndWithRotation)) {
        settings.rotationOn = false;
      }
      break;
    }
    if (!inSection && !startsSection(line)) readMarkers(line, settings);
    if (inSection) {
      readPair(file, line, settings.materials);
      if (file.atFileEnd()) break;
    } else if (!settings.headerSeen && contains(line, kSettingsHeader)) {
      settings.headerSeen = true;
    } else if (contains(line, kBeginWithScaleBox)) {
      inSection = true;
    } else if (contains(line, kBeginWithoutScaleBox)) {
      settings.scaleBoxOn = false;
      inSection = true;
    }
  }
  file.close();
  return settings;
}

}  // namespace facetor
