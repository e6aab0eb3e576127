/*
 * Checks the whole X3D document around the color groups: metadata, prototypes, closing summary,
 * and what remains in the output when a conversion fails. Some tests go through runConversion with
 * a FakePlatform and files in a TempDir; others hand faces, color table, options and a sink
 * straight to writeX3dDocument, or use Conversion or convertDrawing. The route changes the
 * expected read-throughs: Conversion surveys the drawing before the two passes per color, while an
 * X3dStage is given its colors by the test and has no survey.
 */
#include "x3d/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dxf_writer.h"
#include "documents.h"
#include "fake_platform.h"
#include "run/conversion.h"
#include "run/run_conversion.h"
#include "settings/settings.h"
#include "temp_dir.h"
#include "test_streams.h"
#include "x3d_stage.h"

namespace facetor {
namespace {

using testing::ChangingSource;
using testing::CurrentDir;
using testing::documentLines;
using testing::FailingSink;
using testing::FakePlatform;
using testing::keepDocument;
using testing::keepDocumentText;
using testing::readFile;
using testing::ReadLog;
using testing::TempDir;
using testing::X3dStage;
using tools::DxfWriter;

// Corners 2 and 3 differ in x, so each face with these corners counts as two triangles.
constexpr std::array<tools::Corner, 4> kSquare = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 1}}};

TEST(Document, WorkedExampleIsWrittenByteForByte) {
  TempDir dir;
  std::filesystem::copy_file(std::string(FACETOR_EXAMPLES) + "/plate.dxf", dir.file("plate.dxf"));
  FakePlatform platform;  // 10:15:30 on 15 June 2024
  platform.modulePath = dir.file("facetor.exe");
  {
    // The input is named relative to the current directory, because its name goes into the
    // metadata and a temporary path there would differ from the stored document. The scope
    // restores the old directory before the results are read, which works since those paths do not
    // depend on it.
    CurrentDir inside(dir.path());
    ASSERT_EQ(runConversion(platform, "plate.dxf"), 0);
  }
  const std::string document = readFile(dir.file("plate.x3d"));
  // Compared as a bool so that a failure prints the written document once, not two long strings.
  EXPECT_TRUE(document == readFile(std::string(FACETOR_TEST_DATA) + "/plate.x3d"))
      << document;
  keepDocument(dir.file("plate.x3d"));
}

// The program's settings file gives the options and the record of the debug bits: without the
// header its switches are recorded but not heeded. Without a record the bits say "no settings
// file" and follow the options.
TEST(Document, DebugBitsRecordTheSettingsFileOrTheOptions) {
  struct Row {
    const char* name;
    // For a library row the available and header fields are not used; conversionOptions is not
    // called and the options carry no settings record.
    bool library;                           // options set by a caller, no settings file
    bool available, header, box, rotation;  // the file's; for a caller, box and rotation only
    bool boxWritten, rotationWritten;
    const char* bits;
  };
  // Counted from the right, the digits follow rotation, box, header seen and file available; the
  // fifth is 1 in every row. A file with a header and the box off gives 00011101. The file without
  // a header gives 00011000: both switches are recorded as off, yet box and rotation are written.
  const Row rows[] = {
      {"file with header, both on", false, true, true, true, true, true, true, "00011111"},
      {"file with header, box off", false, true, true, false, true, false, true, "00011101"},
      {"file with header, rotation off", false, true, true, true, false, true, false,
       "00011110"},
      {"file without header, both off", false, true, false, false, false, true, true,
       "00011000"},
      {"no file could be read", false, false, false, true, true, true, true, "00010011"},
      {"library defaults", true, false, false, true, true, true, true, "00010011"},
      {"library, box off", true, false, false, false, true, false, true, "00010001"},
      {"library, rotation off", true, false, false, true, false, true, false, "00010010"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ConversionOptions options;
    if (row.library) {
      options.scaleBox = row.box;
      options.rotation = row.rotation;
    } else {
      SettingsFile file;
      file.available = row.available;
      file.headerSeen = row.header;
      file.scaleBoxOn = row.box;
      file.rotationOn = row.rotation;
      options = conversionOptions(file);
    }
    // These are the effective switches, which can differ from the recorded ones in the bits when
    // the file has no header.
    EXPECT_EQ(options.scaleBox, row.boxWritten);
    EXPECT_EQ(options.rotation, row.rotationWritten);
    EXPECT_EQ(debugBits(options), row.bits);
  }
}

TEST(Document, WithoutSettingsFileBothBoxAndRotationAreWritten) {
  TempDir dir;
  const std::string input = dir.file("plate.dxf");
  std::filesystem::copy_file(std::string(FACETOR_EXAMPLES) + "/plate.dxf", input);
  FakePlatform platform;
  // The folder does not exist, so no settings file can be read or created beside the program. The
  // run still succeeds, with a warning.
  platform.modulePath = dir.file("no such folder/facetor.exe");
  ASSERT_EQ(runConversion(platform, input), 0);
  ASSERT_EQ(platform.boxes.size(), 2u);  // the settings warning, then the completion report
  EXPECT_EQ(platform.boxes[0].icon, IconKind::Warning);

  std::vector<std::string> lines = documentLines(readFile(dir.file("plate.x3d")));
  ASSERT_EQ(lines.size(), 102u);
  // The same bits as in the row "no file could be read" above: no file, no header, box and
  // rotation on.
  EXPECT_EQ(lines[10], std::string("<!--  Contact \"") + std::string(kContactAddress) +
                           "\" with debug bits (x|x|x|v|c|a|b|r)= 00010011 -->");
  keepDocument(dir.file("plate.x3d"));
}

// The escaping applies to the path in the metadata; material text goes into the document as it is,
// since it holds whole attributes with their quotes.
TEST(Document, PathIsEscapedInTheMetadataOnly) {
  struct Row {
    std::string raw;
    std::string escaped;
  };
  const Row rows[] = {
      {"C:\\data\\plate.dxf", "C:\\data\\plate.dxf"},
      {"a&b's <\"x\">.dxf", "a&amp;b&apos;s &lt;&quot;x&quot;&gt;.dxf"},
      {"tab\there\nand\rthere", "tab&#9;here&#10;and&#13;there"},
      {"bell\a\x01", "bell??"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82"},
      {"latin1 caf\xe9.dxf", "latin1 caf?.dxf"},
      {"cut \xe2\x82", "cut ??"},
      {"overlong \xc0\xaf surrogate \xed\xa0\x80 nonchar \xef\xbf\xbf",
       "overlong ?? surrogate ??? nonchar ???"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.raw);
    EXPECT_EQ(escapeAttribute(row.raw), row.escaped);
  }

  // Through a whole run, from the Open prompt (a command line ends at a double quote): the
  // file name with all five characters, and a material text that stays raw.
  TempDir dir;
#ifdef _WIN32
  const std::string name = "a&b's";  // Windows file names cannot hold < " >
#else
  const std::string name = "a&b's <\"x\">";
#endif
  const std::string input = dir.file(name + ".dxf");
  const std::string output = dir.file(name + ".x3d");
  std::filesystem::copy_file(std::string(FACETOR_EXAMPLES) + "/plate.dxf", input);
  FakePlatform platform;
  platform.modulePath = dir.file("facetor.exe");
  // An empty command line makes the run ask for its files; the answers are taken as the input
  // first, then the output.
  platform.answers = {input, output};
  ASSERT_EQ(runConversion(platform, ""), 0);
  std::vector<std::string> lines = documentLines(readFile(output));
  ASSERT_GT(lines.size(), 15u);
  EXPECT_EQ(lines[6], "<meta name='OriginalFile' content='" + escapeAttribute(input) + "'/>");
  // The quotes around the color value are still plain here; escapeAttribute would have made them
  // "&apos;".
  EXPECT_EQ(lines[15],
            "<ProtoBody><Material containerField='material' diffuseColor='.9 0 0'/></ProtoBody>"
            "</ProtoDeclare>");
  keepDocument(output);
}

// The drawing has its colors in the order 3, 1, 250 and the table in the order 1, 3, 250; the
// prototypes have to follow the table.
TEST(Document, PrototypesAndSummaryFollowTheColorTable) {
  DxfWriter dxf;
  dxf.begin().face(3, kSquare).face(1, kSquare).face(250, kSquare).end();
  X3dStage x3d;
  x3d.drawing(dxf.text());
  x3d.colors({1, 3, 250});
  // Entry 1 is color 3. Its prototype must stay well formed without attributes, and the space
  // before "/>" remains.
  x3d.table[1].material = "";  // an empty material text
  ConversionResult result =
      writeX3dDocument(x3d.faces(), x3d.kDxfPath, x3d.table, ConversionOptions{}, x3d.sink);
  ASSERT_TRUE(result);
  EXPECT_EQ(result.triangles, 6);
  EXPECT_EQ(result.linesParsed, 98);

  std::vector<std::string> lines = documentLines(x3d.sink.text);
  ASSERT_GT(lines.size(), 21u);
  // Fourteen lines come before the prototypes. Three colors with two lines each and the opening of
  // the whole object make the seven lines from 14 to 20.
  const std::vector<std::string> prototypes(lines.begin() + 14, lines.begin() + 21);
  EXPECT_EQ(prototypes,
            (std::vector<std::string>{
                "<ProtoDeclare name='dxfColor1'>",
                "<ProtoBody><Material containerField='material' diffuseColor='1 1 1'/>"
                "</ProtoBody></ProtoDeclare>",
                "<ProtoDeclare name='dxfColor3'>",
                "<ProtoBody><Material containerField='material' /></ProtoBody></ProtoDeclare>",
                "<ProtoDeclare name='dxfColor250'>",
                "<ProtoBody><Material containerField='material' diffuseColor='1 1 1'/>"
                "</ProtoBody></ProtoDeclare>",
                "<Transform DEF='wholeObject'>"}));
  // Six passes over a file of 4 + 3 * 30 + 4 lines: the count is the last pass's, not a sum.
  EXPECT_EQ(lines[lines.size() - 3], "</Scene>");
  EXPECT_EQ(lines[lines.size() - 2], "</X3D>");
  // The summary's polygons are triangles: three square faces are reported as 6.
  EXPECT_EQ(lines.back(), "<!-- 98 lines of DXF parsed. Converted 6 polygons. -->");
  keepDocumentText(x3d.sink.text);
}

// The time and the date come from two separate calls of the clock, so a test must supply both
// readings and the number of calls is part of the contract.
TEST(Document, ClockIsReadOnceForTheTimeAndOnceMoreForTheDate) {
  struct Row {
    const char* name;
    std::vector<LocalTime> readings;  // empty: no clock
    std::string time, date;
  };
  // Without a clock the texts fall back to fixed values. The year is written with its last two
  // digits, so 2105 gives "05", and second 60 is kept as it is.
  const Row rows[] = {
      {"no clock", {}, "00:00:00", "01/01/70"},
      {"one reading", {{2024, 6, 15, 10, 15, 30}, {2024, 6, 15, 10, 15, 30}}, "10:15:30",
       "06/15/24"},
      // Midnight passes between the two readings: the time is the old day's, the date the
      // new one's.
      {"midnight between", {{1999, 12, 31, 23, 59, 59}, {2000, 1, 1, 0, 0, 0}}, "23:59:59",
       "01/01/00"},
      {"leap second, year 2105", {{2105, 7, 4, 23, 59, 60}, {2105, 7, 4, 23, 59, 60}},
       "23:59:60", "07/04/05"},
  };
  const std::string drawing = DxfWriter().begin().face(1, kSquare).end().text();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::size_t reads = 0;
    ConversionOptions options;
    if (!row.readings.empty()) {
      options.localTime = [&] {
        // A call beyond the last reading gets the last one again instead of an exception from
        // at(), so that the check of the count below reports it.
        return row.readings.at(std::min(reads++, row.readings.size() - 1));
      };
    }
    X3dStage x3d;
    x3d.drawing(drawing);
    x3d.colors({1});
    ASSERT_TRUE(writeX3dDocument(x3d.faces(), x3d.kDxfPath, x3d.table, options, x3d.sink));
    // Two calls where there is a clock, none where there is not.
    EXPECT_EQ(reads, row.readings.size());
    std::vector<std::string> lines = documentLines(x3d.sink.text);
    ASSERT_GT(lines.size(), 5u);
    EXPECT_EQ(lines[4], "<meta name='ExportTime' content='" + row.time + "'/>");
    EXPECT_EQ(lines[5], "<meta name='ExportDate' content='" + row.date + "'/>");
  }
}

// A drawing whose color 1 has two quads in the survey and in its index pass, and three from
// its point pass on.
struct ChangingDrawing {
  ChangingDrawing() {
    before.begin().face(1, kSquare).face(2, kSquare).face(1, kSquare).end();
    after.begin().face(1, kSquare).face(2, kSquare).face(1, kSquare).face(1, kSquare).end();
  }
  // Four faces of 30 lines between four lines at the start and four at the end: 128. The text
  // before the change has one face less and 98 lines.
  static constexpr std::int32_t kAfterLines = 4 + 4 * 30 + 4;
  DxfWriter before, after;
};

TEST(Document, PassesThatDisagreeEndTheDocumentWithoutItsTail) {
  // A sink that refuses everything as well: the failure of the passes is the one reported.
  for (bool sinkFails : {false, true}) {
    SCOPED_TRACE(sinkFails ? "failing sink" : "sink takes all");
    ChangingDrawing drawing;
    X3dStage x3d;
    ReadLog log;
    // The 1 covers the index pass of color 1, as there is no survey on this route. That pass
    // counts 4 triangles and the point pass 6.
    x3d.drawing(std::make_unique<ChangingSource>(drawing.before.text(), 1, drawing.after.text(),
                                                 &log));
    x3d.colors({1, 2});
    FailingSink refusing(0);
    ByteSink& sink = sinkFails ? static_cast<ByteSink&>(refusing) : x3d.sink;
    ConversionResult result =
        writeX3dDocument(x3d.faces(), x3d.kDxfPath, x3d.table, ConversionOptions{}, sink);
    EXPECT_EQ(result.failure, Failure::CountMismatch);
    EXPECT_EQ(result.number, 1);
    EXPECT_EQ(result.line, ChangingDrawing::kAfterLines);
    EXPECT_EQ(result.linesParsed, ChangingDrawing::kAfterLines);
    // Color 2 is in the table as well, but is not read after the failure of color 1.
    EXPECT_EQ(log.readThroughs, 2);
    if (!sinkFails) {
      // What was written is in the sink, up to color 1's group; no tail, no summary.
      std::vector<std::string> lines = documentLines(x3d.sink.text);
      ASSERT_FALSE(lines.empty());
      // The group of color 1 is closed before the counts are compared, so its closing line is the
      // last one; the whole object stays open.
      EXPECT_EQ(lines.back(), "</Transform>");
      EXPECT_EQ(std::count(lines.begin(), lines.end(), "</X3D>"), 0);
    }
  }
}

TEST(Document, ASinkThatRefusesBytesFailsTheDocument) {
  // A complete run gives the text and the length to measure the failing sinks against. The default
  // options have no clock, so every run writes the same time and date and the bytes can be
  // compared.
  X3dStage complete;
  complete.drawing(DxfWriter().begin().face(1, kSquare).face(2, kSquare).end().text());
  complete.colors({1, 2});
  ASSERT_TRUE(writeX3dDocument(complete.faces(), complete.kDxfPath, complete.table, ConversionOptions{},
                               complete.sink));
  const std::string& document = complete.sink.text;

  // The document fits in the buffer: the sink sees it in one block when it is complete.
  for (std::size_t capacity : {std::size_t{0}, document.size() - 1, document.size()}) {
    SCOPED_TRACE(capacity);
    X3dStage x3d;
    ReadLog log;
    x3d.drawing(DxfWriter().begin().face(1, kSquare).face(2, kSquare).end().text(), &log);
    x3d.colors({1, 2});
    FailingSink sink(capacity);
    ConversionResult result =
        writeX3dDocument(x3d.faces(), x3d.kDxfPath, x3d.table, ConversionOptions{}, sink);
    const bool fits = capacity == document.size();
    EXPECT_EQ(result.failure, fits ? Failure::None : Failure::WriteFailed);
    EXPECT_EQ(result.triangles, 4);
    // Nothing reaches the sink before the document is complete, so even a sink with no room does
    // not shorten the reading: two colors with two passes each.
    EXPECT_EQ(log.readThroughs, 4);
    EXPECT_EQ(sink.writes, 1);
    // The sink keeps the part of the block that fits, so its text is a prefix of the document.
    EXPECT_EQ(sink.text, document.substr(0, capacity));
  }
}

TEST(Document, ConversionReportsWhatItsPassesFound) {
  // Through the steps the program takes: the survey is the first read-through.
  {
    SCOPED_TRACE("drawing changed after the index pass");
    ChangingDrawing drawing;
    ReadLog log;
    Conversion conversion;
    // Two read-throughs get the early text here, the survey and the index pass of color 1, and the
    // point pass is the third. With 1, as on the route without a survey, both passes would see the
    // changed drawing and agree.
    ASSERT_TRUE(conversion.open(
        std::make_unique<ChangingSource>(drawing.before.text(), 2, drawing.after.text(), &log),
        "in.dxf"));
    conversion.prepareMaterials(1, MaterialOverrides{});
    StringSink sink;
    ConversionResult result = conversion.write(sink, ConversionOptions{});
    EXPECT_EQ(result.failure, Failure::CountMismatch);
    EXPECT_EQ(result.number, 1);
    EXPECT_EQ(result.line, ChangingDrawing::kAfterLines);
    EXPECT_EQ(log.readThroughs, 3);
  }
  {
    SCOPED_TRACE("a sink that refuses the first block");
    DxfWriter dxf;
    dxf.begin();
    // As many faces as give about two buffers of points, so that a block is offered to the sink
    // while color 1 is still being written.
    const std::size_t faces = 2 * OutputBuffer::kBufferBytes / 150;  // 150 bytes of points each
    for (std::size_t i = 0; i < faces; ++i) dxf.face(1, kSquare);
    dxf.face(2, kSquare).face(3, kSquare).end();
    ReadLog log;
    Conversion conversion;
    ASSERT_TRUE(conversion.open(std::make_unique<ChangingSource>(dxf.text(), &log), "in.dxf"));
    conversion.prepareMaterials(1, MaterialOverrides{});
    // Room for the start of the first block only: enough to show that the document's beginning
    // arrived, too little to take the block.
    FailingSink sink(100);
    ConversionResult result = conversion.write(sink, ConversionOptions{});
    EXPECT_EQ(result.failure, Failure::WriteFailed);
    EXPECT_EQ(log.readThroughs, 1 + 2);  // the survey and color 1's two passes
    EXPECT_EQ(sink.text.substr(0, 5), "<?xml");
  }
}

// The library call must give the same bytes as the program's run, so the options repeat what that
// run had: a settings file with its header, the same clock, and a fixed seed that makes the result
// repeatable.
TEST(Document, PublicApiWritesTheWorkedExample) {
  // Lets the drawing be named without a folder, as in the program's run, since the name appears in
  // the metadata.
  CurrentDir inside(FACETOR_EXAMPLES);
  ConversionOptions options;
  options.settingsFile = SettingsRecord{.headerSeen = true};
  options.randomSeed = 1718446530;
  options.localTime = [] { return FakePlatform().time; };
  StringSink sink;
  ConversionResult result = convertDrawing("plate.dxf", sink, options);
  ASSERT_TRUE(result) << describe(result, "plate.dxf");
  EXPECT_EQ(result.triangles, 2);
  EXPECT_EQ(result.linesParsed, 38);
  EXPECT_TRUE(sink.text == readFile(std::string(FACETOR_TEST_DATA) + "/plate.x3d")) << sink.text;

  // A name that does not exist and a directory, which is there but is no drawing. Both must fail
  // before a byte reaches the sink.
  for (const char* missing : {"no such drawing.dxf", "."}) {
    SCOPED_TRACE(missing);
    StringSink untouched;
    EXPECT_EQ(convertDrawing(missing, untouched, options).failure, Failure::CantOpenDxf);
    EXPECT_TRUE(untouched.text.empty());
  }
}

}  // namespace
}  // namespace facetor
