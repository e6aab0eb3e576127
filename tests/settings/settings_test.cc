/*
 * Checks how the settings file is located beside the program, created when absent, parsed, and
 * applied to the colors of a drawing. The path runs through one LineReader: openSettings opens it,
 * readSettingsMarkers may look ahead in it, and readSettings consumes and closes it. The result
 * holds an optional material text for each color index, which overrideMaterials then lays over a
 * color table. Each test works in its own temporary directory, and several compare the file's
 * bytes afterwards, because an existing file must not be altered by opening or reading it.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dxf/line_reader.h"
#include "materials/color_table.h"
#include "temp_dir.h"

namespace facetor {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// The material texts a settings file gave, by color index.
std::map<std::int32_t, std::string> materialsOf(const SettingsFile& settings) {
  std::map<std::int32_t, std::string> materials;
  for (std::size_t i = 0; i < settings.materials.size(); ++i) {
    // Indices without a material are left out, while an empty material keeps its key. The tests
    // can thus tell "no pair" from "a pair with empty text", as in {13, ""}.
    if (settings.materials[i]) materials[static_cast<std::int32_t>(i)] = *settings.materials[i];
  }
  return materials;
}

// Opens and reads the settings file at `path`, which must be usable.
SettingsFile readSettingsAt(const std::string& path) {
  // Whole lines are asked for because materials can be long; one of the reading rules uses a line
  // of 600 characters.
  LineReader file(LineReader::kWholeLines);
  if (!openSettings(path, file)) {
    // ADD_FAILURE is used with a return because the ASSERT macros work only in functions that
    // return void.
    ADD_FAILURE() << "cannot open " << path;
    return {};
  }
  SettingsFile settings = readSettings(file);
  // readSettings closes the reader itself, so a caller must open the file again to read it a
  // second time.
  EXPECT_FALSE(file.isOpen());
  return settings;
}

std::string defaultFileBytes() {
  // After the opening marker and index 0, each row holds a material and the index of the next one,
  // so the pairs run across the rows. The lines are spelled out here so that a change to the
  // built-in defaults shows up as a failure.
  const char* lines[] = {
      "BEGIN_WITH_SCALEBOX",        "0",
      "diffuseColor='0 0 0'",       "1",
      "diffuseColor='.9 0 0'",      "2",
      "diffuseColor='.9 .9 0'",     "3",
      "diffuseColor='0 .62 0'",     "4",
      "diffuseColor='0 .9 .9'",     "5",
      "diffuseColor='0 0 .9'",      "6",
      "diffuseColor='.9 0 .9'",     "7",
      "diffuseColor='.77 .8 .85'",  "8",
      "diffuseColor='.13 .2 .36'",  "9",
      "diffuseColor='.77 .8 .85'",  "10",
      "diffuseColor='.81 0 0'",     "11",
      "diffuseColor='.88 .04 .04'", "12",
      "diffuseColor='.63 0 0'",     "13",
      "diffuseColor='.5 .5 .5'",    "END_WITH_ROTATION",
  };
  std::string bytes = std::string(kSettingsHeader) + "\r\n";
  // Every line ends in CR LF, the last one included.
  for (const char* line : lines) bytes.append(line).append("\r\n");
  return bytes;
}

TEST(SettingsTest, FirstRunCreatesTheDefaultFileAndReadsItBack) {
  TempDir dir;
  const std::string cfg = dir.file("facetor.cfg");
  const std::map<std::int32_t, std::string> defaults = {
      {0, "diffuseColor='0 0 0'"},       {1, "diffuseColor='.9 0 0'"},
      {2, "diffuseColor='.9 .9 0'"},     {3, "diffuseColor='0 .62 0'"},
      {4, "diffuseColor='0 .9 .9'"},     {5, "diffuseColor='0 0 .9'"},
      {6, "diffuseColor='.9 0 .9'"},     {7, "diffuseColor='.77 .8 .85'"},
      {8, "diffuseColor='.13 .2 .36'"},  {9, "diffuseColor='.77 .8 .85'"},
      {10, "diffuseColor='.81 0 0'"},    {11, "diffuseColor='.88 .04 .04'"},
      {12, "diffuseColor='.63 0 0'"},    {13, "diffuseColor='.5 .5 .5'"},
  };

  // The first run makes the file and reads it through the same handle.
  LineReader file(LineReader::kWholeLines);
  // No file exists yet, so this call has to create it and still leave the reader open at a point
  // from which the settings can be read.
  ASSERT_TRUE(openSettings(cfg, file));
  EXPECT_TRUE(file.isOpen());
  // The bytes are checked while the reader is still open: the new file must be complete on disk by
  // the time openSettings returns.
  EXPECT_EQ(readFile(cfg), defaultFileBytes());
  SettingsFile settings = readSettings(file);
  EXPECT_FALSE(file.isOpen());
  EXPECT_TRUE(settings.available);
  EXPECT_TRUE(settings.headerSeen);
  EXPECT_TRUE(settings.scaleBoxOn);
  EXPECT_TRUE(settings.rotationOn);
  EXPECT_EQ(materialsOf(settings), defaults);

  // The second run finds the file and leaves it as it is.
  SettingsFile again = readSettingsAt(cfg);
  EXPECT_TRUE(again.headerSeen);
  EXPECT_EQ(materialsOf(again), defaults);
  EXPECT_EQ(readFile(cfg), defaultFileBytes());

  // The file was written under another name first: nothing of that is left, and the file is
  // everyone's to read as a plainly created one is.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  // Comparing the whole list, rather than looking for one name, also catches a leftover under a
  // name the test doesn't know.
  EXPECT_EQ(names, std::vector<std::string>{"facetor.cfg"});
#ifndef _WIN32
  // The mask can be read only by setting it, so it is set to 0 and put back at once. With a mask
  // of 022, for example, the expected mode is 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(static_cast<mode_t>(std::filesystem::status(cfg).permissions()), 0666 & ~mask);
#endif
}

TEST(SettingsTest, SettingsPathReplacesWhatFollowsTheLastDot) {
  struct Row {
    const char* executable;
    const char* settings;
  };
  // Everything up to the last dot of the whole path is kept and "cfg" follows it. Folders count
  // too: "/opt/my.tools/facetor" has its last dot in "my.tools" and gives "/opt/my.cfg". Without a
  // dot nothing is kept, which leaves the bare name "cfg".
  const Row rows[] = {
      {"/opt/facetor/facetor.exe", "/opt/facetor/facetor.cfg"},
      {"/opt/facetor/facetor.x.exe", "/opt/facetor/facetor.x.cfg"},
      {"/opt/my.tools/facetor", "/opt/my.cfg"},
      {"C:\\Program Files\\facetor.exe", "C:\\Program Files\\facetor.cfg"},
      {"/opt/facetor.", "/opt/facetor.cfg"},
      {"facetor", "cfg"},  // the current directory
      {"", "cfg"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(settingsPathFor(row.executable), row.settings) << row.executable;
  }
}

TEST(SettingsTest, UnusableSettingsFileIsLeftAlone) {
  TempDir dir;
  const std::string d = dir.path().string();
  // A directory that bears the settings file's name can be neither read nor replaced.
  std::filesystem::create_directory(d + "/facetor.cfg");
  // The file inside shows afterwards whether the directory was emptied or replaced.
  writeFile(d + "/facetor.cfg/keep", "x");
#ifndef _WIN32
  // Reading a pipe would block until something writes to it.
  ASSERT_EQ(mkfifo((d + "/pipe.cfg").c_str(), 0600), 0);
  // Creating the file through a dangling link would put it somewhere else.
  std::filesystem::create_symlink(d + "/elsewhere.cfg", d + "/dangling.cfg");
#endif
  struct Row {
    const char* name;
    std::string path;
  };
  const Row rows[] = {
      {"directory of that name", d + "/facetor.cfg"},
#ifndef _WIN32
      {"pipe of that name", d + "/pipe.cfg"},
      {"dangling link of that name", d + "/dangling.cfg"},
#endif
      {"missing folder", d + "/missing/facetor.cfg"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LineReader file(LineReader::kWholeLines);
    // Each of these must be refused without blocking and with the reader left closed. A reader
    // that stayed open here would let a caller go on to read from something unusable.
    EXPECT_FALSE(openSettings(row.path, file));
    EXPECT_FALSE(file.isOpen());
  }
  EXPECT_TRUE(std::filesystem::is_directory(d + "/facetor.cfg"));
  EXPECT_EQ(readFile(d + "/facetor.cfg/keep"), "x");
  // Refusing must leave no traces: neither the absent folder nor the target of the dangling link
  // may have been created.
  EXPECT_FALSE(std::filesystem::exists(d + "/missing"));
  EXPECT_FALSE(std::filesystem::exists(d + "/elsewhere.cfg"));
}

// A file that exists but can't be opened must not be taken for an absent one, or the defaults
// would overwrite the user's own settings.
TEST(SettingsTest, UnreadableFileIsNotEmptied) {
#ifdef _WIN32
  GTEST_SKIP() << "no file modes to take reading away";
#else
  // Mode bits don't stop root from reading, so openSettings would succeed and the test would prove
  // nothing.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
#endif
  TempDir dir;
  const std::string cfg = dir.file("facetor.cfg");
  writeFile(cfg, "my own settings\r\n");
  ASSERT_EQ(chmod(cfg.c_str(), 0), 0);
  LineReader file(LineReader::kWholeLines);
  EXPECT_FALSE(openSettings(cfg, file));
  EXPECT_FALSE(file.isOpen());
  // Reading is allowed again only so that the content can be compared.
  ASSERT_EQ(chmod(cfg.c_str(), 0600), 0);
  EXPECT_EQ(readFile(cfg), "my own settings\r\n");
}

TEST(SettingsTest, ReadingRules) {
  const std::string h = std::string(kSettingsHeader) + "\n";
  const std::string begin = "BEGIN_WITH_SCALEBOX\n";
  // Used as a material, this shows that a long line comes back whole and that the pair after it is
  // still read in step.
  const std::string longText(600, 'q');
  struct Row {
    const char* name;
    std::string content;
    // The values expected for an empty file are the defaults: no header seen, scale box and
    // rotation on. A row therefore shows that a marker took effect only where it expects something
    // else.
    bool headerSeen;
    bool scaleBoxOn;
    bool rotationOn;
    std::map<std::int32_t, std::string> materials;  // every other index has none
  };
  // Inside the section, lines are taken strictly in twos, an index and then its material. A bad
  // index costs its partner too: "x", "7", "10", "B" drops the pair x and 7 and gives {10, "B"}.
  // Comment lines, empty lines and a second BEGIN count as bad indices in the same way, and END is
  // text where a material is due. On a line with both forms of a marker, the WITH form wins. A
  // last line without a line end is ignored before the section but read within it.
  const Row rows[] = {
      {"empty file", "", false, true, true, {}},
      {"without scale box",
       h + "BEGIN_WITHOUT_SCALEBOX\n7\nA\nEND_WITH_ROTATION\n",
       true,
       false,
       true,
       {{7, "A"}}},
      {"without rotation",
       h + begin + "7\nA\nEND_WITHOUT_ROTATION\n",
       true,
       true,
       false,
       {{7, "A"}}},
      {"header removed",
       "BEGIN_WITHOUT_SCALEBOX\n7\nA\nEND_WITHOUT_ROTATION\n",
       false,
       false,
       false,
       {{7, "A"}}},
      {"header with another credit",
       "#facetor.cfg4facetor.exe someone else (Don't remove this header).\n" + begin + "7\nA\n",
       false,
       true,
       true,
       {{7, "A"}}},
      {"header anywhere in a line", "x " + h + begin, true, true, true, {}},
      {"CR LF line ends",
       std::string(kSettingsHeader) +
           "\r\nBEGIN_WITHOUT_SCALEBOX\r\n7\r\nA\r\nEND_WITHOUT_ROTATION\r\n",
       true,
       false,
       false,
       {{7, "A"}}},
      {"both BEGIN markers",
       "BEGIN_WITHOUT_SCALEBOX BEGIN_WITH_SCALEBOX\n7\nA\n",
       false,
       true,
       true,
       {{7, "A"}}},
      {"both END markers",
       begin + "7\nA\nEND_WITHOUT_ROTATION END_WITH_ROTATION\n10\nB\n",
       false,
       true,
       true,
       {{7, "A"}}},
      {"END before the section",
       "END_WITHOUT_ROTATION\n" + begin + "7\nA\n",
       false,
       true,
       false,
       {}},
      {"pairs before BEGIN", h + "7\nA\n" + begin + "10\nB\n", true, true, true, {{10, "B"}}},
      {"second BEGIN in the section",
       begin + "BEGIN_WITHOUT_SCALEBOX\n7\n10\nB\n",
       false,
       true,
       true,
       {{10, "B"}}},
      {"comment line in the section",
       begin + "# colors\n7\n10\nB\n",
       false,
       true,
       true,
       {{10, "B"}}},
      {"empty line in the section", begin + "\n7\n10\nB\n", false, true, true, {{10, "B"}}},
      {"END where a material is due",
       begin + "7\nEND_WITHOUT_ROTATION\n10\nB\n",
       false,
       true,
       true,
       {{7, "END_WITHOUT_ROTATION"}, {10, "B"}}},
      {"index with comment", begin + "7 # seven\nA\n", false, true, true, {{7, "A"}}},
      {"index after spaces", begin + "  7\nA\n", false, true, true, {{7, "A"}}},
      {"index before #", begin + "12#\nA\n", false, true, true, {{12, "A"}}},
      {"indices 0 to 255",
       begin + "0\nA\n100\nB\n123\nC\n255\nD\n",
       false,
       true,
       true,
       {{0, "A"}, {100, "B"}, {123, "C"}, {255, "D"}}},
      {"index 256", begin + "256\nA\n10\nB\n", false, true, true, {{10, "B"}}},
      // 2^32 + 7 saturates instead of wrapping round to 7.
      {"index beyond 32 bits", begin + "4294967303\nA\n10\nB\n", false, true, true, {{10, "B"}}},
      {"negative index", begin + "-1\n7\n10\nB\n", false, true, true, {{10, "B"}}},
      {"no index", begin + "x\n7\n10\nB\n", false, true, true, {{10, "B"}}},
      {"material with spaces and comment",
       begin + "13\n  diffuseColor='1 0 0'  # red\n",
       false,
       true,
       true,
       {{13, "  diffuseColor='1 0 0'  "}}},
      {"material only a comment", begin + "13\n# none\n", false, true, true, {{13, ""}}},
      {"empty material", begin + "13\n\n10\nB\n", false, true, true, {{13, ""}, {10, "B"}}},
      {"listed twice", begin + "7\nA\n7\nB\n", false, true, true, {{7, "B"}}},
      {"long material line",
       begin + "7\n" + longText + "\n10\nB\n",
       false,
       true,
       true,
       {{7, longText}, {10, "B"}}},
      {"long index line",
       begin + std::string(300, ' ') + "7\nA\n10\nB\n",
       false,
       true,
       true,
       {{7, "A"}, {10, "B"}}},
      {"last line END without line end",
       begin + "7\nA\nEND_WITHOUT_ROTATION",
       false,
       true,
       false,
       {{7, "A"}}},
      {"last line BEGIN without line end", h + "BEGIN_WITHOUT_SCALEBOX", true, true, true, {}},
      {"last line header without line end", std::string(kSettingsHeader), false, true, true, {}},
      {"last line index without line end", begin + "7\nA\n10", false, true, true, {{7, "A"}}},
      {"last line material without line end",
       begin + "7\nA\n10\nB",
       false,
       true,
       true,
       {{7, "A"}, {10, "B"}}},
      {"index without material", begin + "7\n", false, true, true, {}},
  };
  // Each row gets a fresh directory, so openSettings finds the row's own content and never a file
  // left by another row.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string cfg = dir.file("facetor.cfg");
    writeFile(cfg, row.content);
    SettingsFile settings = readSettingsAt(cfg);
    // Even an empty file counts as available; it simply leaves the defaults in place.
    EXPECT_TRUE(settings.available);
    EXPECT_EQ(settings.headerSeen, row.headerSeen);
    EXPECT_EQ(settings.scaleBoxOn, row.scaleBoxOn);
    EXPECT_EQ(settings.rotationOn, row.rotationOn);
    EXPECT_EQ(materialsOf(settings), row.materials);
    // Reading must not repair or complete the file, whatever its content.
    EXPECT_EQ(readFile(cfg), row.content);
  }
}

// The material pairs of a settings file given to the colors of a drawing.
TEST(SettingsTest, MaterialPairsOverrideOnlyTheColorsInUse) {
  TempDir dir;
  const std::string cfg = dir.file("facetor.cfg");
  // Color 10 is the one to watch: 4294967306 would become 10 if the index wrapped at 32 bits, and
  // "wrapped" could then land there. The pair for 8 is valid, but the table below has no such
  // color.
  writeFile(cfg, std::string(kSettingsHeader) +
                     "\r\nBEGIN_WITH_SCALEBOX\r\n"
                     "7\r\nfirst\r\n"
                     "7\r\ndiffuseColor='1 0 0'\r\n"  // the later pair wins
                     "-1\r\nnegative\r\n"             // color -1 is in use, but no index
                     "256\r\nabove\r\n"
                     "4294967306\r\nwrapped\r\n"  // 2^32 + 10
                     "ten\r\nword\r\n"
                     "10\r\nshininess='.5' # shiny\r\n"
                     "8\r\nnot in use\r\n"
                     "255\r\ntop\r\n"
                     "END_WITH_ROTATION\r\n");
  const SettingsFile settings = readSettingsAt(cfg);

  ColorTable table = {{-1, "orig"}, {7, "orig"}, {10, "orig"}, {12, "orig"}, {255, "orig"}};
  // The table is changed in place. Its colors decide which materials are looked up, so a pair can
  // replace a text but cannot add an entry.
  overrideMaterials(table, settings.materials);
  // Color 10 keeps the space that stood before the "#", since only the comment is cut off. Colors
  // -1 and 12 keep their texts because no usable pair names them.
  const ColorTable expected = {{-1, "orig"},
                               {7, "diffuseColor='1 0 0'"},
                               {10, "shininess='.5' "},
                               {12, "orig"},
                               {255, "top"}};
  // Equal sizes show that the unused color 8 wasn't added, and they keep the loop below within
  // both tables.
  ASSERT_EQ(table.size(), expected.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].color, expected[i].color);
    EXPECT_EQ(table[i].material, expected[i].material) << "color " << expected[i].color;
  }
}

// The markers before the section choose the reader and the palette, header or not; they are
// found when the file is opened, and reading the settings afterwards finds the same.
TEST(SettingsTest, MarkersBeforeTheSection) {
  const std::string h = std::string(kSettingsHeader) + "\n";
  const std::string section = "BEGIN_WITH_SCALEBOX\n7\nA\nEND_WITH_ROTATION\n";
  struct Row {
    const char* name;
    std::string content;
    bool readAnyLayout;
    bool aciPalette;
    // These two have defaults so that most rows need to name only the reader and the palette.
    bool asDrawn = false;
    bool htmlPage = false;
  };
  // A marker counts anywhere in a line, even behind "#", and on either side of the header. It
  // doesn't count from the line that opens the section onward: there READ_ANY_LAYOUT after index 7
  // is simply that color's material. An unfinished last line is ignored, so
  // "ACI_PALETTE\nREAD_ANY_LAYOUT" sets the palette alone.
  const Row rows[] = {
      {"none", h + section, false, false},
      {"all three", "AS_DRAWN\n" + h + "READ_ANY_LAYOUT\nACI_PALETTE\n" + section, true, true,
       true},
      {"the scene's in the section", h + "BEGIN_WITH_SCALEBOX\nAS_DRAWN\n", false, false},
      {"both, with the header", h + "READ_ANY_LAYOUT\nACI_PALETTE\n" + section, true, true},
      {"within other text, no header", "# READ_ANY_LAYOUT here\n" + section, true, false},
      {"palette alone, before the header", "ACI_PALETTE\n" + h + section, false, true},
      {"in the section: a material line", h + "BEGIN_WITH_SCALEBOX\n7\nREAD_ANY_LAYOUT\n"
                                              "ACI_PALETTE\n8\nEND_WITH_ROTATION\n",
       false, false},
      {"on the line that opens the section", "READ_ANY_LAYOUT BEGIN_WITH_SCALEBOX\n", false,
       false},
      {"last line without line end", "ACI_PALETTE\nREAD_ANY_LAYOUT", false, true},
      {"the page", "HTML_PAGE\n" + h + section, false, false, false, true},
      {"the page's in the section", h + "BEGIN_WITH_SCALEBOX\nHTML_PAGE\n", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string cfg = dir.file("facetor.cfg");
    writeFile(cfg, row.content);
    LineReader file(LineReader::kWholeLines);
    ASSERT_TRUE(openSettings(cfg, file));
    SettingsFile markers;
    // This look-ahead must leave the reader usable, for readSettings below continues with the same
    // one and has to find the markers again.
    readSettingsMarkers(file, markers);
    EXPECT_EQ(markers.readAnyLayout, row.readAnyLayout);
    EXPECT_EQ(markers.aciPalette, row.aciPalette);
    EXPECT_EQ(markers.asDrawn, row.asDrawn);
    EXPECT_EQ(markers.htmlPage, row.htmlPage);
    // The scene is the one option checked after conversion: the AS_DRAWN marker selects
    // Scene::AsDrawn, and its absence selects Scene::Classic.
    EXPECT_EQ(conversionOptions(markers).scene, row.asDrawn ? Scene::AsDrawn : Scene::Classic);
    SettingsFile settings = readSettings(file);
    EXPECT_EQ(settings.readAnyLayout, row.readAnyLayout);
    EXPECT_EQ(settings.aciPalette, row.aciPalette);
    EXPECT_EQ(settings.asDrawn, row.asDrawn);
    EXPECT_EQ(settings.htmlPage, row.htmlPage);
    // The pairs and the header are read as without the markers' look-ahead.
    const SettingsFile direct = readSettingsAt(cfg);
    // If the look-ahead had used up lines, the header or the first pairs would be lost in
    // `settings` but present in `direct`.
    EXPECT_EQ(settings.headerSeen, direct.headerSeen);
    EXPECT_EQ(materialsOf(settings), materialsOf(direct));
  }
}

}  // namespace
}  // namespace facetor
