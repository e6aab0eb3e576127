// Runs of several drawings, the output given for a drawing from the Open prompt, the counts of
// a console's completion report and the progress of a long conversion, on the recording
// platform.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "documents.h"
#include "dxf_writer.h"
#include "fake_platform.h"
#include "run/progress_display.h"
#include "run/run_conversion.h"
#include "temp_dir.h"

namespace facetor {
namespace {

using testing::FakePlatform;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Writes DXF drawings into a temporary folder, converts them in-process and compares the return
// value, the recorded messages and the files on disk with exact expectations. The fixture supplies
// the folder, the drawings and a first FakePlatform. Since a FakePlatform accumulates its boxes,
// prompts and progress, tests that run again under other conditions make a fresh one and copy the
// module path to it. The script (answers, tick, boxesShown, explains) must be set before the run
// that it steers. The square below has four distinct corners, so a face made of it counts as two
// triangles.
constexpr std::array<tools::Corner, 4> kSquare = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 2}, {0, 1, 2}}};

struct RunConversionsTest : ::testing::Test {
  // Both members are built before this body runs, so the folder already exists. The program's path
  // points into it, though no such executable is written there.
  RunConversionsTest() { platform.modulePath = dir.file("facetor.exe"); }

  // A drawing with a face of each of `colors`.
  std::string writeDrawing(const std::string& name, std::vector<int> colors = {5, 1}) {
    tools::DxfWriter dxf;
    dxf.begin();
    for (int color : colors) dxf.face(color, kSquare);
    std::string path = dir.file(name);
    writeFile(path, dxf.end().text());
    return path;
  }

  // Keeps the order of the drawings, which the expected messages rely on. A name without an
  // extension is completed: "missing" is reported as "missing.dxf".
  RunRequest request(const std::vector<std::string>& drawings) {
    RunRequest run;
    for (const std::string& drawing : drawings) run.drawings.push_back(deriveNames(drawing, true));
    return run;
  }

  TempDir dir;
  FakePlatform platform;
};

TEST_F(RunConversionsTest, SeveralDrawingsGiveOneSummaryBox) {
  const std::string a = writeDrawing("a.dxf");
  const std::string b = writeDrawing("b.dxf", {3});
  const std::string missing = dir.file("missing");
  // The failing drawing stands in the middle, so the run must go on after a failure to reach b.
  // One failure is enough for -1, even with two drawings converted.
  EXPECT_EQ(runConversions(platform, request({a, missing, b})), -1);
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].icon, IconKind::Error);
  EXPECT_EQ(platform.boxes[0].text, "2 of 3 drawings converted:\n" + a + "\n" + b +
                                        "\n\nFailed:\n\n" + missing +
                                        ".dxf:\nCan't open DXF file:\n\n" + missing + ".dxf");
  EXPECT_EQ(platform.boxes[0].caption, "Facetor - DXF 3DFACE to X3D converter");
  // Each document is the one a run with its drawing alone writes.
  for (const std::string name : {"a", "b"}) {
    FakePlatform alone;
    alone.modulePath = platform.modulePath;
    // Read before the single run, which writes to the same path and would otherwise be compared
    // with itself.
    const std::string document = readFile(dir.file(name + ".x3d"));
    ASSERT_EQ(runConversion(alone, dir.file(name + ".dxf")), 0);
    EXPECT_EQ(readFile(dir.file(name + ".x3d")), document) << name;
  }

  FakePlatform allConverted;
  allConverted.modulePath = platform.modulePath;
  EXPECT_EQ(runConversions(allConverted, request({a, b})), 0);
  ASSERT_EQ(allConverted.boxes.size(), 1u);
  EXPECT_EQ(allConverted.boxes[0].icon, IconKind::Information);
  EXPECT_EQ(allConverted.boxes[0].text, "2 of 2 drawings converted:\n" + a + "\n" + b);
}

TEST_F(RunConversionsTest, TheSummaryBoxSaysWhyAsTheDrawingAloneWould) {
  const std::string a = writeDrawing("a.dxf");
  // Adds the reason as a last line, "no such file", below the fixed text of the failure.
  platform.explains = true;
  EXPECT_EQ(runConversions(platform, request({a, dir.file("none")})), -1);
  ASSERT_EQ(platform.boxes.size(), 1u);
  const std::string failed = dir.file("none.dxf");
  EXPECT_EQ(platform.boxes[0].text, "1 of 2 drawings converted:\n" + a + "\n\nFailed:\n\n" +
                                        failed + ":\nCan't open DXF file:\n\n" + failed +
                                        "\nno such file");
}

TEST_F(RunConversionsTest, OnAConsoleEachDrawingSpeaksAndALastLineCounts) {
  const std::string a = writeDrawing("a.dxf");
  const std::string b = writeDrawing("b.dxf", {7});
  // The fake still records console messages in `boxes`, so the lines are checked there.
  platform.boxesShown = false;
  // Every reading of the clock is 10 ms later: at the start, at each color and at the end.
  platform.tick = 10;
  EXPECT_EQ(runConversions(platform, request({a, dir.file("none.dxf"), b})), -1);
  // One message for each of the three drawings, in the order requested, then the closing count.
  ASSERT_EQ(platform.boxes.size(), 4u);
  // Two faces of two triangles give 4. Two colors mean four clock readings, so three steps of 10
  // ms: 0.03 s. Drawing b, with one face and one color, has three readings and two steps: 0.02 s.
  EXPECT_EQ(platform.boxes[0].text, "facetor Conversion Completed !!\n\nfrom / to\n" + a +
                                        "    \n" + dir.file("a.x3d") +
                                        "\n4 triangles, 2 colors, 0.03 s");
  EXPECT_EQ(platform.boxes[1].text, "Can't open DXF file:\n\n" + dir.file("none.dxf"));
  EXPECT_EQ(platform.boxes[2].text, "facetor Conversion Completed !!\n\nfrom / to\n" + b +
                                        "    \n" + dir.file("b.x3d") +
                                        "\n2 triangles, 1 color, 0.02 s");
  EXPECT_EQ(platform.boxes[3].icon, IconKind::Error);
  EXPECT_EQ(platform.boxes[3].text, "2 of 3 drawings converted; failed: " + dir.file("none.dxf"));

  FakePlatform single;
  single.modulePath = platform.modulePath;
  single.boxesShown = false;
  EXPECT_EQ(runConversions(single, request({a})), 0);
  ASSERT_EQ(single.boxes.size(), 1u);  // one drawing: no last line
}

TEST_F(RunConversionsTest, TheOutputAnswersTheSavePrompt) {
  const std::string a = writeDrawing("a.dxf");
  // The folder must exist before the run: an output naming a folder receives the drawing's own
  // name with .x3d, while "chosen" names no folder and just gains the extension.
  std::filesystem::create_directory(dir.path() / "out");
  struct Row {
    std::string output;
    std::string document;
  };
  const Row rows[] = {{dir.file("chosen"), dir.file("chosen.x3d")},
                      {dir.file("out"), dir.file("out/a.x3d")}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.output);
    FakePlatform fake;
    fake.modulePath = platform.modulePath;
    // A single answer is scripted; a further prompt would be answered as a cancel.
    fake.answers = {a};
    // No drawings are listed, which is what makes the run ask for one.
    RunRequest run;
    run.output = row.output;
    EXPECT_EQ(runConversions(fake, run), 0);
    ASSERT_EQ(fake.prompts.size(), 1u);  // the Open prompt only
    EXPECT_TRUE(std::filesystem::exists(row.document));
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text,
              "facetor Conversion Completed !!\n\nfrom / to\n" + a + "    \n" + row.document);
  }
}

TEST_F(RunConversionsTest, ProgressShowsOnlyAfterTheQuietSecond) {
  // Enough faces for the reading to report its bytes: more than one report step.
  tools::DxfWriter dxf;
  dxf.begin();
  for (int i = 0; i < 80000; ++i) dxf.face(1 + i % 3, kSquare);
  const std::string big = dir.file("big.dxf");
  writeFile(big, dxf.end().text());
  // Guards the premise: with a smaller file the checks on the share read below could fail for lack
  // of a report.
  ASSERT_GT(std::filesystem::file_size(big), 2u * CountingSource::kStep);

  // The clock stands still, so the quiet time never passes. An empty record also proves that
  // endProgress was not called, since the fake would have kept an "" for it.
  platform.tick = 0;  // quick
  EXPECT_EQ(runConversion(platform, big), 0);
  EXPECT_TRUE(platform.progress.empty());

  // Each reader tells the share read (at least once: the parts read on other threads count
  // too, told where the drawing was opened), and the group writer the colors.
  for (Reader reader : {Reader::FixedLayout, Reader::AnyLayout}) {
    SCOPED_TRACE(reader == Reader::AnyLayout ? "any layout" : "fixed layout");
    FakePlatform slow;
    slow.modulePath = platform.modulePath;
    // A single reading moves the clock by the whole quiet time, so progress falls due without any
    // real waiting.
    slow.tick = ProgressDisplay::kQuietMilliseconds;
    ReaderChoice choice;
    choice.reader = reader;
    EXPECT_EQ(runConversion(slow, big, choice), 0);
    // At least one share read, three colors and the closing "". This also keeps the first entry
    // apart from the last four taken below.
    ASSERT_GE(slow.progress.size(), 5u);
    // A match at position 0 means the text starts with the bare file name, without its folder.
    EXPECT_EQ(slow.progress.front().rfind("big.dxf: ", 0), 0u);
    EXPECT_NE(slow.progress.front().find("% read"), std::string::npos) << slow.progress.front();
    const std::vector<std::string> colors(slow.progress.end() - 4, slow.progress.end());
    EXPECT_EQ(colors, (std::vector<std::string>{"big.dxf: writing color 1 (1 of 3)",
                                                "big.dxf: writing color 2 (2 of 3)",
                                                "big.dxf: writing color 3 (3 of 3)", ""}));
    ASSERT_EQ(slow.boxes.size(), 1u);  // the completion report, once the progress is gone
  }
}

TEST(ProgressDisplay, Texts) {
  struct Row {
    Progress progress;
    const char* text;
  };
  // With color -1 the text tells the share read: 455 of 1000 is cut down to 45%, and 1200 of 1000
  // is held at 100%. A total of 0 allows no share, so 5 << 20 bytes appear as 5 MiB. Any other
  // color here switches to the writing text, whatever the byte counts.
  const Row rows[] = {
      {{0, 1000, -1, 0, 0}, "p.dxf: 0% read"},
      {{455, 1000, -1, 0, 0}, "p.dxf: 45% read"},
      {{1200, 1000, -1, 0, 0}, "p.dxf: 100% read"},
      {{5 << 20, 0, -1, 0, 0}, "p.dxf: 5 MiB read"},
      {{1000, 1000, 250, 7, 12}, "p.dxf: writing color 250 (7 of 12)"},
  };
  for (const Row& row : rows) EXPECT_EQ(ProgressDisplay::text("p.dxf", row.progress), row.text);
}

}  // namespace
}  // namespace facetor
