// Golden documents: small drawings in tests/data converted through the public API with the
// test clock and a fixed seed, and compared byte for byte with the documents stored beside
// them. After a deliberate change to the output, rewrite them with
//
//   FACETOR_REGENERATE_GOLDEN=1 ./build/tests/facetor_tests --gtest_filter='Golden*'
//
// and read every changed line before committing it: the checks below that do not come from
// the stored bytes (debug bits, box, rotation, triangles) still have to pass, and the rest is
// only as right as the review. tests/data/plate.x3d is no generated file and is never
// rewritten.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/line_reader.h"
#include "documents.h"
#include "facetor/facetor.h"
#include "fake_platform.h"
#include "settings/settings.h"
#include "temp_dir.h"

namespace facetor {
namespace {

using testing::CurrentDir;
using testing::documentLines;
using testing::FakePlatform;
using testing::keepDocumentText;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// The second the test clock stands at, as the program would seed its random materials.
constexpr std::uint32_t kSeed = 1718446530;

enum class SettingsFrom { None, DefaultFile, DataFile };

struct Golden {
  const char* document;  // in tests/data
  const char* drawing;   // in tests/data
  SettingsFrom settingsFrom;
  const char* settingsFile;  // in tests/data, for DataFile
  // What the document must show whatever its stored bytes say.
  const char* debugBits;
  bool box;
  bool rotation;
  std::int64_t triangles;
};

const Golden kGoldens[] = {
    // The settings file a first run writes: colors 0 to 13 as it lists them, 14 and up random.
    {"colors.x3d", "colors.dxf", SettingsFrom::DefaultFile, nullptr, "00011111", true, true, 13},
    // No settings file: colors 13 and up random, box and rotation written.
    {"no-settings.x3d", "colors.dxf", SettingsFrom::None, nullptr, "00010011", true, true, 13},
    // Both switches off under the header, and materials that replace built-in and random ones.
    {"switches-off.x3d", "walls.dxf", SettingsFrom::DataFile, "switches-off.cfg", "00011100",
     false, false, 4},
    // The same switches without the header count for nothing; the material still does.
    {"no-header.x3d", "walls.dxf", SettingsFrom::DataFile, "no-header.cfg", "00011000", true,
     true, 4},
};

std::string dataFile(std::string_view name) {
  return std::string(FACETOR_TEST_DATA) + "/" + std::string(name);
}

SettingsFile settingsFor(const Golden& golden) {
  LineReader file(LineReader::kWholeLines);
  switch (golden.settingsFrom) {
    case SettingsFrom::None:
      return SettingsFile{};
    case SettingsFrom::DefaultFile: {
      TempDir dir;
      EXPECT_TRUE(openSettings(dir.file("facetor.cfg"), file));
      return readSettings(file);
    }
    case SettingsFrom::DataFile:
      EXPECT_TRUE(openSettings(dataFile(golden.settingsFile), file));
      return readSettings(file);
  }
  return SettingsFile{};
}

bool regenerating() {
  const char* flag = std::getenv("FACETOR_REGENERATE_GOLDEN");
  return flag != nullptr && std::string_view(flag) == "1";
}

// Where two documents first differ, as a line number and both lines.
std::string firstDifference(std::string_view actual, std::string_view expected) {
  std::vector<std::string> a = documentLines(actual);
  std::vector<std::string> e = documentLines(expected);
  for (std::size_t i = 0; i < std::max(a.size(), e.size()); ++i) {
    std::string_view got = i < a.size() ? std::string_view(a[i]) : "(end of document)";
    std::string_view want = i < e.size() ? std::string_view(e[i]) : "(end of document)";
    if (got != want) {
      return "line " + std::to_string(i + 1) + ":\n  written: " + std::string(got) +
             "\n  golden:  " + std::string(want);
    }
  }
  return "the documents differ in their line ends";
}

TEST(Golden, DocumentsMatchTheirStoredBytes) {
  // The document names its drawing as given: from inside the data folder, by its bare name.
  CurrentDir inside(FACETOR_TEST_DATA);
  for (const Golden& golden : kGoldens) {
    SCOPED_TRACE(golden.document);
    // The options as the program makes them from its settings file.
    ConversionOptions options = conversionOptions(settingsFor(golden));
    options.randomSeed = kSeed;
    options.localTime = [] { return FakePlatform().time; };
    StringSink sink;
    ConversionResult result = convertDrawing(golden.drawing, sink, options);
    ASSERT_TRUE(result) << describe(result, golden.drawing);
    EXPECT_EQ(result.triangles, golden.triangles);

    std::vector<std::string> lines = documentLines(sink.text);
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[10].substr(lines[10].size() - 12), std::string(golden.debugBits) + " -->");
    auto holds = [&](std::string_view line) {
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_EQ(holds("<Transform DEF='ScaleBox' containerField='children'>"), golden.box);
    EXPECT_EQ(holds("<OrientationInterpolator DEF='ROTATOR'"), golden.rotation);
    const std::string_view name = golden.document;
    keepDocumentText(sink.text, name.substr(0, name.rfind('.')));

    const std::string path = dataFile(golden.document);
    if (regenerating()) {
      writeFile(path, sink.text);
      std::cerr << "rewrote " << path << ": review the change before committing it\n";
    }
    const std::string stored = readFile(path);
    EXPECT_TRUE(sink.text == stored) << firstDifference(sink.text, stored);
  }
}

TEST(Golden, SettingsChangeOnlyWhatTheyName) {
  // Colors the default settings file does not list draw the same random materials with and
  // without it: its material for color 13 replaces a drawn one and shifts no later draw.
  const std::vector<std::string> withDefaults = documentLines(readFile(dataFile("colors.x3d")));
  const std::vector<std::string> without = documentLines(readFile(dataFile("no-settings.x3d")));
  ASSERT_EQ(withDefaults.size(), without.size());
  std::vector<std::size_t> differing;
  for (std::size_t i = 0; i < without.size(); ++i) {
    if (withDefaults[i] != without[i]) differing.push_back(i);
  }
  // The debug bits and color 13's material, nothing else.
  ASSERT_EQ(differing.size(), 2u);
  EXPECT_EQ(differing[0], 10u);
  EXPECT_EQ(withDefaults[differing[1] - 1], "<ProtoDeclare name='dxfColor13'>");
  EXPECT_EQ(withDefaults[differing[1]],
            "<ProtoBody><Material containerField='material' diffuseColor='.5 .5 .5'/>"
            "</ProtoBody></ProtoDeclare>");
}

}  // namespace
}  // namespace facetor
