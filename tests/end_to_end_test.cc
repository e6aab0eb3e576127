// Runs the real executable on real files in a temporary directory.

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "documents.h"
#include "dxf_writer.h"
#include "program_run.h"
#include "temp_dir.h"

namespace facetor {
namespace {

using testing::keepDocument;
using testing::Outcome;
using testing::readFile;
using testing::runProgram;
using testing::Stdin;
using testing::TempDir;
using testing::writeFile;
using tools::DxfWriter;

// The program's everyday runs; its failures and odd inputs are in the hostile-inputs table.
struct EndToEnd : testing::ProgramCopy {
  // Runs the copy in the temporary directory with `arguments` and the standard input `input`
  // (`text` for Stdin::Text), and waits at most a minute for it.
  Outcome run(const std::vector<std::string>& arguments, Stdin input = Stdin::DevNull,
              const std::string& text = "") {
    const std::string folder = dir.path().string();
    return runProgram({exe, arguments, folder, folder, input, text, false});
  }
};

TEST_F(EndToEnd, GeneratedDrawingsConvertWithTheCompletionReport) {
  struct Row {
    const char* name;
    bool crlf;
    std::int32_t colors;
  };
  const Row rows[] = {{"three colors, CR LF", true, 3}, {"five colors, LF", false, 5}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DxfWriter dxf(row.crlf);
    dxf.begin();
    int triangles = 0;
    for (int i = 0; i < 40; ++i) {
      const float shift = static_cast<float>(i) - 20.5f;
      const bool quad = i % 3 != 0;
      dxf.face(1 + (i * 7) % row.colors * 40, {{{shift, -1, 0},
                                                {shift + 1, -2.25f, 0.5f},
                                                {shift, 3, 2},
                                                {shift, 3, quad ? 4.f : 2.f}}});
      triangles += quad ? 2 : 1;
    }
    const std::string input = dir.file("drawing.dxf");
    writeFile(input, dxf.end().text());

    Outcome outcome = run({input});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(testing::maskSeconds(outcome.out),
              testing::completionReport(input, dir.file("drawing.x3d"), triangles, row.colors));
    const std::string document = readFile(dir.file("drawing.x3d"));
    EXPECT_NE(document.find("Converted " + std::to_string(triangles) + " polygons. -->\r\n"),
              std::string::npos);
    keepDocument(dir.file("drawing.x3d"), row.crlf ? "crlf" : "lf");
  }
  expectDefaultSettings();
}

TEST_F(EndToEnd, HelpAndVersionPrintAndExitBeforeAnyRun) {
  Outcome version = run({"--version", "plate.dxf"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "facetor " FACETOR_VERSION "\n");
  EXPECT_EQ(version.err, "");

  for (const char* help : {"-h", "--help"}) {
    SCOPED_TRACE(help);
    Outcome outcome = run({help});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out.rfind("Usage: facetor", 0), 0u) << outcome.out;
    EXPECT_EQ(outcome.err, "");
  }
  // Options may follow the drawings: nothing is converted.
  Outcome late = run({dir.file("missing.dxf"), "--version"});
  EXPECT_EQ(late.status, 0);
  EXPECT_EQ(late.out, "facetor " FACETOR_VERSION "\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("my.tools/facetor.cfg")));
}

// The help names the settings file the program reads, where its link leads and what its
// markers switch on, and creates nothing.
TEST_F(EndToEnd, HelpTellsTheSettingsFileWithoutCreatingIt) {
  const std::string cfg = dir.file("my.tools/facetor.cfg");
  const std::string header =
      "The settings file, named like the program with the extension .cfg beside it, and\n"
      "what its markers switch on:\n";
  auto help = [&] {
    Outcome outcome = run({"--help"});
    EXPECT_EQ(outcome.status, 0);
    std::size_t at = outcome.out.find(header);
    return at == std::string::npos ? outcome.out : outcome.out.substr(at + header.size());
  };
  EXPECT_EQ(help(), "  " + cfg +
                        "\n  does not exist yet: the first conversion creates it with the "
                        "default\n  content, which switches on no marker\n");
  EXPECT_FALSE(std::filesystem::exists(cfg));

  writeFile(dir.file("etc.cfg"), "READ_ANY_LAYOUT\r\nAS_DRAWN\r\nBEGIN_WITH_SCALEBOX\r\n"
                                 "END_WITH_ROTATION\r\n");
  std::filesystem::create_symlink(dir.file("etc.cfg"), cfg);
  EXPECT_EQ(help(), "  " + cfg + " -> " + dir.file("etc.cfg") +
                        "\n  READ_ANY_LAYOUT: the reader of any layout\n"
                        "  AS_DRAWN: the scene as drawn\n");
  std::filesystem::remove(cfg);
  writeFile(cfg, "#nothing\r\nBEGIN_WITH_SCALEBOX\r\nEND_WITH_ROTATION\r\n");
  EXPECT_EQ(help(), "  " + cfg +
                        "\n  no markers: the fixed layout, the built-in materials and the "
                        "classic scene\n");
}

// Several drawings: each converts as it would alone, a failure does not stop the others, and a
// last line counts them; the documents can go into a folder of their own.
TEST_F(EndToEnd, SeveralDrawingsConvertInTurn) {
  const std::string plate = readFile(std::string(FACETOR_EXAMPLES) + "/plate.dxf");
  writeFile(dir.file("a.dxf"), plate);
  writeFile(dir.file("b.dxf"), plate);
  std::filesystem::create_directory(dir.path() / "out");

  Outcome outcome = run({"a.dxf", "--ui=console", "missing", "b"});
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(testing::maskSeconds(outcome.out),
            testing::completionReport("a.dxf", "a.x3d", 2, 1) +
                testing::completionReport("b.dxf", "b.x3d", 2, 1));
  EXPECT_EQ(outcome.err,
            "facetor: error: Can't open DXF file:\n\nmissing.dxf\nno such file\n"
            "facetor: error: 2 of 3 drawings converted; failed: missing.dxf\n");
  const std::string a = readFile(dir.file("a.x3d"));
  const std::string b = readFile(dir.file("b.x3d"));
  EXPECT_EQ(b.substr(b.find("<Scene>")), a.substr(a.find("<Scene>")));

  Outcome intoFolder = run({"-o", "out", "a", "b.dxf"});
  EXPECT_EQ(intoFolder.status, 0);
  EXPECT_EQ(testing::maskSeconds(intoFolder.out),
            testing::completionReport("a.dxf", "out/a.x3d", 2, 1) +
                testing::completionReport("b.dxf", "out/b.x3d", 2, 1) +
                "2 of 2 drawings converted\n");
  EXPECT_EQ(intoFolder.err, "");
  EXPECT_TRUE(std::filesystem::exists(dir.file("out/a.x3d")));

  Outcome named = run({"--output=out/plate", "a"});
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(testing::maskSeconds(named.out),
            testing::completionReport("a.dxf", "out/plate.x3d", 2, 1));
  keepDocument(dir.file("out/plate.x3d"));
  expectDefaultSettings();
}

// A command line that cannot be carried out whole is refused before anything is converted,
// and before the settings file is made.
TEST_F(EndToEnd, UnusableCommandLinesConvertNothing) {
  writeFile(dir.file("a.dxf"), readFile(std::string(FACETOR_EXAMPLES) + "/plate.dxf"));
  struct Case {
    std::vector<std::string> arguments;
    std::string problem;
  };
  const std::vector<Case> cases = {
      {{"a", "-x"}, "unknown option \"-x\""},
      {{"--frob", "a"}, "unknown option \"--frob\""},
      {{"a", "-o"}, "option -o needs a path"},
      {{"-o", "-", "a"}, "documents cannot go to standard output (-o -)"},
      {{"a", "a.dxf"}, "two drawings would write one document: a.dxf and a.dxf both to a.x3d"},
      {{"a", "sub/a", "-o", "out/"},
       "two drawings would write one document: a.dxf and sub/a.dxf both to out/a.x3d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    Outcome outcome = run(c.arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "facetor: error: " + c.problem + "\nTry 'facetor --help'.\n");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("a.x3d")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("my.tools/facetor.cfg")));
}

// No display in reach (nothing listens on display 4242): the program never waits for one and
// says everything in the console; only an explicit --ui=gui adds a warning that it does.
TEST_F(EndToEnd, WithoutDisplayEveryInterfaceFallsBackToTheConsole) {
  writeFile(dir.file("plate.dxf"), readFile(std::string(FACETOR_EXAMPLES) + "/plate.dxf"));
#ifdef FACETOR_DIALOGS_MODULE_FILE
  // The dialogs beside the copy, as beside the program in the build folder: they are loaded,
  // and find no display.
  const std::filesystem::path module(FACETOR_DIALOGS_MODULE_FILE);
  std::filesystem::copy_file(module, dir.path() / "my.tools" / module.filename());
#endif
  const std::string folder = dir.path().string();
  const std::string cannotOpen =
      "facetor: error: Can't open DXF file:\n\nmissing.dxf\nno such file\n";
  const std::string noDisplay = "facetor: warning: no display can be opened; using the console\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"missing.dxf"}, 255, cannotOpen},
      {{"--ui=console", "missing.dxf"}, 255, cannotOpen},
      {{"--ui=gui", "missing.dxf"}, 255, noDisplay + cannotOpen},
      {{"--ui=gui", "--", "plate"}, 0, noDisplay},
      {{"--ui=tui", "plate"},
       2,
       "facetor: error: unknown interface \"tui\" (--ui=gui or --ui=console)\n"
       "Try 'facetor --help'.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
    Outcome outcome = runProgram({exe, c.arguments, folder, folder, Stdin::DevNull, "", false},
                                 {"DISPLAY=:4242"});
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, c.err);
  }
  // The conversion ran and reported in the console.
  EXPECT_TRUE(std::filesystem::exists(dir.file("plate.x3d")));
}

TEST_F(EndToEnd, WithoutArgumentTheOpenPromptReadsStandardInput) {
  Outcome cancelled = run({});
  EXPECT_EQ(cancelled.status, 255);
  EXPECT_EQ(cancelled.out, "");
  EXPECT_EQ(cancelled.err, "");
  expectDefaultSettings();

  // A closed standard input cancels as well: the settings file, opened first, must not be
  // taken for it.
  Outcome closed = run({}, Stdin::Closed);
  EXPECT_EQ(closed.status, 255);
  EXPECT_EQ(closed.out, "");
  EXPECT_EQ(closed.err, "");

  // A missing name is refused and asked again; "notes" finds notes.dxf, which is no drawing.
  writeFile(dir.file("notes.dxf"), "Just a note,\r\nno drawing.\r\n");
  const std::string answers = "missing.dxf\nnotes\n";
  Outcome answered = run({}, Stdin::Text, answers);
  EXPECT_EQ(answered.status, 255);
  EXPECT_EQ(answered.out, "");
  EXPECT_EQ(answered.err,
            "No such file: missing.dxf\nfacetor: error: Probably Not DXF file:\n"
            "Please check the file name/format!\n" +
                std::filesystem::canonical(dir.path()).string() +
                "/notes.dxf line: 4\nnot a DXF file\n");
}

// Stopped while the document is being written, the program removes the unfinished file: the
// older document stays as it was, and nothing else is left.
TEST_F(EndToEnd, AStoppedRunLeavesTheOlderDocument) {
  // Many colors, so that the passes take long enough to be caught at.
  tools::DrawingOptions options;
  options.targetBytes = 8u << 20;
  options.colors = 64;
  std::FILE* file = std::fopen(dir.file("big.dxf").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(tools::writeDrawing(file, options).ok);
  std::fclose(file);
  writeFile(dir.file("big.x3d"), "an older document\r\n");
  auto unfinished = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().filename().string().rfind(".facetor-", 0) == 0) return true;
    }
    return false;
  };

  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(number);
    bool stopped = false;
    const std::string folder = dir.path().string();
    Outcome outcome = runProgram({exe, {"big.dxf"}, folder, folder, Stdin::DevNull, "", false}, {},
                                 [&](pid_t pid) {
                                   if (!stopped && unfinished()) {
                                     kill(pid, number);
                                     stopped = true;
                                   }
                                 });
    ASSERT_TRUE(stopped) << "the run ended before its document was caught half written";
    EXPECT_EQ(outcome.stoppedBy, number);
    EXPECT_FALSE(unfinished());
    EXPECT_EQ(readFile(dir.file("big.x3d")), "an older document\r\n");
  }
}

}  // namespace
}  // namespace facetor
