#include "run/failure_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dxf_writer.h"
#include "fake_platform.h"
#include "run/run_conversion.h"
#include "temp_dir.h"

namespace facetor {
namespace {

using testing::FakePlatform;
using testing::TempDir;
using testing::writeFile;
using tools::DxfWriter;

constexpr std::array<tools::Corner, 4> kSquare = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 1}}};

struct FailureNotesTest : ::testing::Test {
  // Runs the conversion of `text`, written as `name`, with the reader `reader` on a platform
  // that explains failures or not: the one message shown.
  std::string messageOf(const std::string& name, const std::string& text, Reader reader,
                        bool explains) {
    const std::string input = dir.file(name);
    writeFile(input, text);
    FakePlatform platform;
    platform.modulePath = dir.file("facetor.exe");
    platform.explains = explains;
    ReaderChoice choice;
    choice.reader = reader;
    runConversion(platform, input, choice);
    EXPECT_EQ(platform.boxes.size(), 1u);
    if (platform.boxes.empty()) return "";
    // What follows the line that names the drawing: the notes, or the document's path.
    const std::string& shown = platform.boxes.back().text;
    const std::size_t lineEnd = shown.find('\n', shown.find(input));
    return lineEnd == std::string::npos ? "" : shown.substr(lineEnd);
  }

  TempDir dir;
};

// A face with handles and subclass markers before its color, as today's CAD programs write it.
std::string modernDrawing() {
  DxfWriter dxf;
  dxf.begin().pair("0", "3DFACE").pair("5", "2A").pair("100", "AcDbEntity").pair("8", "0");
  dxf.pair("62", "3");
  for (const auto& [code, value] : std::vector<std::pair<const char*, const char*>>{{"10", "0"},
                                                                                    {"20", "0"},
                                                                                    {"30", "0"},
                                                                                    {"11", "1"},
                                                                                    {"21", "0"},
                                                                                    {"31", "0"},
                                                                                    {"12", "1"},
                                                                                    {"22", "1"},
                                                                                    {"32", "0"}}) {
    dxf.pair(code, value);
  }
  return dxf.end().text();
}

std::string solidsAnd(bool withFace) {
  DxfWriter dxf;
  dxf.begin().pair("0", "3DSOLID").pair("1", "data").pair("0", "REGION").pair("0", "3DSOLID");
  if (withFace) dxf.face(2, kSquare);
  return dxf.end().text();
}

const char kHint[] =
    "\nthe reader of any layout converts it: --layout=any, or a READ_ANY_LAYOUT line in the "
    "settings file";
const char kAcis[] =
    "\nleft out: 2 3DSOLID, 1 REGION (ACIS solids and surfaces, which facetor does not read)";

// Where the platform explains failures (Linux), a message goes on with why; the Windows
// program's messages keep their fixed texts, apart from what the reader of any layout left
// out, which every platform says.
TEST_F(FailureNotesTest, MessagesSayWhyWhereThePlatformExplains) {
  DxfWriter plan;
  plan.begin();
  for (const char* type : {"LINE", "TEXT", "LINE", "CIRCLE", "ARC", "POINT", "HATCH", "LINE"}) {
    plan.pair("0", type).pair("8", "0");
  }
  plan.end();
  DxfWriter unplaced;
  unplaced.pair("0", "SECTION").pair("2", "BLOCKS").pair("0", "BLOCK").pair("2", "B");
  unplaced.face(1, kSquare).pair("0", "ENDBLK").pair("0", "ENDSEC").begin().end();
  struct Row {
    const char* name;
    std::string text;
    Reader reader;
    std::string explained;  // the notes where the platform explains failures
    std::string fixed;      // the notes elsewhere
  };
  const std::vector<Row> rows = {
      {"refused by the fixed reader, converted by the other", modernDrawing(), Reader::FixedLayout,
       kHint, ""},
      {"a 2D plan", plan.text(), Reader::FixedLayout,
       "\n3 LINE, 1 TEXT, 1 CIRCLE, 1 ARC, 1 POINT and 1 more; no 3D faces", ""},
      {"a 2D plan, read in any layout", plan.text(), Reader::AnyLayout,
       "\n3 LINE, 1 TEXT, 1 CIRCLE, 1 ARC, 1 POINT and 1 more; no 3D faces", ""},
      {"no group code", "<html>\n", Reader::AnyLayout, "\nnot a DXF file", ""},
      {"ACIS solids only", solidsAnd(false), Reader::AnyLayout,
       std::string("\n2 3DSOLID, 1 REGION; no 3D faces") + kAcis, kAcis},
      {"faces in a block that nothing places", unplaced.text(), Reader::AnyLayout,
       "\nno triangle in model space: faces in blocks that nothing places",
       "\nno triangle in model space: faces in blocks that nothing places"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(messageOf("drawing.dxf", row.text, row.reader, true), row.explained);
    EXPECT_EQ(messageOf("drawing.dxf", row.text, row.reader, false), row.fixed);
  }
}

// A converted drawing that held ACIS entities says so in its completion report, on every
// platform, as one more line of the one message.
TEST_F(FailureNotesTest, CompletionReportNamesTheAcisEntitiesLeftOut) {
  // The report's last lines: the document's path, then what was left out.
  std::string mixed("\n");
  mixed.append(dir.file("mixed.x3d")).append(kAcis);
  for (const bool explains : {false, true}) {
    EXPECT_EQ(messageOf("mixed.dxf", solidsAnd(true), Reader::AnyLayout, explains), mixed);
  }
  std::string plain("\n");
  plain.append(dir.file("plain.x3d"));
  EXPECT_EQ(messageOf("plain.dxf", DxfWriter().begin().face(1, kSquare).end().text(),
                      Reader::AnyLayout, true),
            plain);
}

TEST(EntitySummary, FiveTypesAndTheRest) {
  DrawingContents contents;
  EXPECT_EQ(entitySummary(contents), "");
  for (int i = 0; i < 412; ++i) contents.entityStarts("LINE");
  for (int i = 0; i < 37; ++i) contents.entityStarts("TEXT");
  for (int i = 0; i < 3; ++i) contents.entityStarts("CIRCLE");
  EXPECT_EQ(entitySummary(contents), "412 LINE, 37 TEXT, 3 CIRCLE");
  for (const char* type : {"ARC", "POINT", "HATCH", "SPLINE", "SPLINE"}) {
    contents.entityStarts(type);
  }
  EXPECT_EQ(entitySummary(contents), "412 LINE, 37 TEXT, 3 CIRCLE, 2 SPLINE, 1 ARC and 2 more");
}

}  // namespace
}  // namespace facetor
