/*
 * Runs whole conversions against a FakePlatform, which answers file prompts from a queue and
 * records prompts and message boxes, and then compares the status, the boxes and the files left in
 * a temporary folder. An input comes from the command line or, where that is empty, from the
 * queue, with the Open answer ahead of the Save answer. Two tests also prepare a Conversion by
 * hand, with open and then prepareMaterials, and pass it to saveDocument to control the source or
 * the page limit. Records add up over runs, so cases that count boxes or prompts afresh make their
 * own platform.
 */
#include "run/run_conversion.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "documents.h"
#include "dxf_writer.h"
#include "fake_platform.h"
#include "run/conversion.h"
#include "settings/settings.h"
#include "temp_dir.h"
#include "test_streams.h"

namespace facetor {
namespace {

using testing::FakePlatform;
using testing::keepDocument;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

struct RunConversionTest : ::testing::Test {
  // The settings file is kept beside the module, so this path brings facetor.cfg into the test's
  // own folder. Only the name is needed; no facetor.exe is created.
  RunConversionTest() { platform.modulePath = dir.file("facetor.exe"); }

  std::string cfg() const { return dir.file("facetor.cfg"); }

  // A drawing with one face each of colors 5 and 1.
  std::string writeDrawing(const std::string& name) {
    tools::DxfWriter dxf;
    dxf.begin();
    // Other tests rely on these two faces and their order. The extents of 2 by 2 by 2 take z from
    // this face and x and y from the next, and the failure test looks for color 1 as the second
    // face.
    dxf.face(5, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 2}, {0, 1, 2}}});
    dxf.face(1, {{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}});
    dxf.end();
    std::string path = dir.file(name);
    writeFile(path, dxf.text());
    return path;
  }

  TempDir dir;
  FakePlatform platform;
};

// An empty command line leads to the Open prompt, and an empty optional is the answer of a user
// who cancels. That ends the run with -1 but is no error, so no box appears.
TEST_F(RunConversionTest, CancelledOpenPromptEndsWithoutMessage) {
  platform.answers.push_back(std::nullopt);
  EXPECT_EQ(runConversion(platform, ""), -1);
  EXPECT_TRUE(platform.boxes.empty());
  ASSERT_EQ(platform.prompts.size(), 1u);
  const FilePrompt& prompt = platform.prompts[0].prompt;
  EXPECT_EQ(prompt.kind, PromptKind::Open);
  EXPECT_STREQ(prompt.title, "Select DXF File (foo.DXF -> foo.x3d) 3DFACE Only Parsable");
  EXPECT_EQ(prompt.filterResource, 130);
  EXPECT_STREQ(prompt.defaultExtension, ".dxf");
  EXPECT_EQ(platform.prompts[0].initialName, "");
  // The settings file is prepared before the input is asked for.
  EXPECT_NE(readFile(cfg()).find("END_WITH_ROTATION\r\n"), std::string::npos);
  EXPECT_EQ(platform.localeCalls, 1);
}

// Both ways of giving the input have to end in the same message. The ending .txt is not replaced,
// so the file looked for is "part.txt.dxf", and that derived name is the one shown.
TEST_F(RunConversionTest, MissingInputReportsTheDerivedName) {
  struct Row {
    const char* name;
    bool fromPrompt;
  };
  const Row rows[] = {{"command line", false}, {"Open prompt", true}};
  const std::string input = dir.file("part.txt");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakePlatform fake;
    fake.modulePath = platform.modulePath;
    // The command line row queues no answer, since it must not prompt at all.
    if (row.fromPrompt) fake.answers.push_back(input);
    // The quotes are part of the command line and must be gone from the path in the message.
    EXPECT_EQ(runConversion(fake, row.fromPrompt ? "" : "\"" + input + "\""), -1);
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].icon, IconKind::Error);
    EXPECT_EQ(fake.boxes[0].text, "Can't open DXF file:\n\n" + input + ".dxf");
    EXPECT_EQ(fake.prompts.size(), row.fromPrompt ? 1u : 0u);
  }
}

// With the input on the command line there is no Save prompt either: the document goes to the
// derived name, here plate.x3d beside plate.dxf.
TEST_F(RunConversionTest, CommandLineConversionEndsWithTheCompletionReport) {
  std::string input = writeDrawing("plate.dxf");
  EXPECT_EQ(runConversion(platform, input), 0);
  EXPECT_TRUE(platform.prompts.empty());
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].icon, IconKind::Information);
  EXPECT_EQ(platform.boxes[0].text, "facetor Conversion Completed !!\n\nfrom / to\n" + input +
                                        "    \n" + dir.file("plate.x3d"));
  EXPECT_EQ(platform.boxes[0].caption, "Facetor - DXF 3DFACE to X3D converter");
  EXPECT_FALSE(readFile(cfg()).empty());
  keepDocument(dir.file("plate.x3d"));

  // A second run replaces the document, leaving nothing else beside it.
  const std::string document = readFile(dir.file("plate.x3d"));
  // The older text differs from a real document, so equal contents afterwards prove that the
  // second run replaced it in full.
  writeFile(dir.file("plate.x3d"), "an older document\r\n");
  EXPECT_EQ(runConversion(platform, input), 0);
  EXPECT_EQ(readFile(dir.file("plate.x3d")), document);
  // A temporary file left behind would raise this count. The module path has no file behind it and
  // adds nothing.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            3);  // the drawing, the document and the settings file
}

// The derived name is only an offer in the Save prompt. The document goes to the name the user
// picks, and cancelling there ends the run like cancelling the Open prompt: status -1, no box and
// no document.
TEST_F(RunConversionTest, SavePromptOffersTheDerivedNameAndCanBeCancelled) {
  std::string input = writeDrawing("plate.dxf");
  const std::string chosen = dir.file("chosen.x3d");
  // Answers are used up in order, the Open prompt's first and the Save prompt's second.
  platform.answers = {input, chosen};
  EXPECT_EQ(runConversion(platform, ""), 0);
  ASSERT_EQ(platform.prompts.size(), 2u);
  const FilePrompt& save = platform.prompts[1].prompt;
  EXPECT_EQ(save.kind, PromptKind::Save);
  EXPECT_STREQ(save.title, "Save X3D2.0 file with Any name You Specify!");
  EXPECT_EQ(save.filterResource, 131);
  EXPECT_STREQ(save.defaultExtension, ".x3d");
  EXPECT_EQ(platform.prompts[1].initialName, dir.file("plate.x3d"));
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].text,
            "facetor Conversion Completed !!\n\nfrom / to\n" + input + "    \n" + chosen);
  // The offered name must not be created on the way to the chosen one.
  EXPECT_FALSE(std::filesystem::exists(dir.file("plate.x3d")));
  keepDocument(chosen);

  // A new platform starts with no prompts and no boxes, so the counts below belong to the
  // cancelled run alone.
  FakePlatform cancelling;
  cancelling.modulePath = platform.modulePath;
  cancelling.answers = {input, std::nullopt};
  EXPECT_EQ(runConversion(cancelling, ""), -1);
  EXPECT_EQ(cancelling.prompts.size(), 2u);
  EXPECT_TRUE(cancelling.boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.file("plate.x3d")));
}

// Each row picks an output that fails in its own way, and the drawing must survive all of them.
// Refusing to open the output and failing while writing it have different messages, so the rows
// also tell these two stages apart.
TEST_F(RunConversionTest, OutputThatCannotBeWrittenIsReported) {
  std::string input = writeDrawing("plate.dxf");
  const std::string drawing = readFile(input);
  const std::string fullDisk = "Can't write X3D file!\nWriting failed: the disk may be full\n\n";
  const std::string cantOpen =
      "Can't write X3D file!\nPerhaps specified file already exists and write protected\n\n";
  std::filesystem::create_directory(dir.file("folder.x3d"));
  const bool haveFullDevice = std::filesystem::exists("/dev/full");
  // On Linux, /dev/full can be opened, but writing to it fails for lack of space. The link gives
  // it a document's name, and it is the link's name that the message shows.
  if (haveFullDevice) std::filesystem::create_symlink("/dev/full", dir.file("full.x3d"));

  struct Row {
    const char* name;
    std::string output;  // the Save prompt's answer
    std::string message;
    std::string reason;  // added where the platform explains failures
  };
  const Row rows[] = {
      {"a folder of that name", dir.file("folder.x3d"), cantOpen, "\na folder, not a file"},
      {"a missing folder", dir.file("missing/out.x3d"), cantOpen, "\nno such folder"},
      {"the input itself", input, "Can't write X3D file!\nIt is the DXF file being converted\n\n",
       ""},
      {"a full disk", dir.file("full.x3d"), fullDisk, "\nthe disk is full"},
  };
  // Each row runs without and with explanations. The two texts may differ only by the reason added
  // after the path; for the input itself the reason is empty, so both texts are the same.
  for (const bool explains : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (explains ? ", explained" : ""));
      // The full disk row is recognized by its message and left out where the system has no such
      // device.
      if (row.message == fullDisk && !haveFullDevice) continue;
      FakePlatform fake;
      fake.modulePath = platform.modulePath;
      fake.explains = explains;
      fake.answers = {input, row.output};
      EXPECT_EQ(runConversion(fake, ""), -1);
      ASSERT_EQ(fake.boxes.size(), 1u);  // no completion report
      EXPECT_EQ(fake.boxes[0].icon, IconKind::Error);
      EXPECT_EQ(fake.boxes[0].text, row.message + row.output + (explains ? row.reason : ""));
      // This matters most where the output is the input itself: opening it for writing before the
      // check would already have emptied the drawing.
      EXPECT_EQ(readFile(input), drawing);
    }
  }
}

// The second answer is queued so that a Save prompt shown by mistake would go through and be
// counted, instead of finding no answer.
TEST_F(RunConversionTest, SurveyFailureComesBeforeAnySavePrompt) {
  std::string input = dir.file("notes.dxf");
  writeFile(input, "hello\r\nworld\r\n");
  platform.answers.push_back(input);
  platform.answers.push_back(dir.file("out.x3d"));
  EXPECT_EQ(runConversion(platform, ""), -1);
  ASSERT_EQ(platform.boxes.size(), 1u);
  // The line number is the survey's own business; the message names the file.
  EXPECT_EQ(
      platform.boxes[0].text.rfind(
          "Probably Not DXF file:\nPlease check the file name/format!\n" + input + " line: ", 0),
      0u)
      << platform.boxes[0].text;
  // Only the Open prompt was shown, and the answer meant for saving is left in the queue.
  EXPECT_EQ(platform.prompts.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.x3d")));
}

// The names in a folder.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives entries in no fixed order, so lists can be compared only after
  // sorting.
  std::sort(names.begin(), names.end());
  return names;
}

// A run that fails once the document is being written leaves the output as it stood: absent,
// or the older document, and no other file beside it.
TEST_F(RunConversionTest, FailedDocumentsLeaveTheOutputAsItStood) {
  // The text is kept in memory because the cases below overwrite plate.dxf. In the cut made from
  // it, the search for code 22 starts at the color 1 face, as the color 5 face has a code 22 of
  // its own before it.
  const std::string drawing = readFile(writeDrawing("plate.dxf"));
  // Cut in the second face's corners: the survey passes, the first pass of color 1 fails.
  const std::string cut =
      drawing.substr(0, drawing.find("\r\n22\r\n", drawing.find("62\r\n1\r\n")));
  const std::string output = dir.file("plate.x3d");
  const std::string older = "an older document\r\n";
  const std::string cornerMessage =
      "Wrong COORDS + VERTICES Combination!\nxyz 1|2|3*10 + vert 0|1|2|3 <> 2\n" +
      dir.file("plate.dxf") + " line 55";
  const std::string countMessage =
      "Error while verifying polygon numbers!\n\nline: 68\n\nColorIndex: 1";
  const std::string writeMessage =
      "Can't write X3D file!\nWriting failed: the disk may be full\n\n" + output;

  FakePlatform first;  // makes the settings file, which then stays as it is
  first.modulePath = platform.modulePath;
  // The input does not exist, so this run stops after preparing the settings file and makes no
  // document. The file is then already in each listing taken before a run and does not look like a
  // leftover.
  runConversion(first, dir.file("missing"));

  // The faults strike at different points: CornerCode while the faces of color 1 are first read,
  // CountCheck when the second reading does not agree with the first, and FailedWrite when the
  // system refuses the data.
  enum class Fault { CornerCode, CountCheck, FailedWrite };
  struct Row {
    const char* name;
    Fault fault;
    bool olderDocument;
    std::string message;  // the one message box
  };
  const Row rows[] = {
      {"corner code", Fault::CornerCode, false, cornerMessage},
      {"corner code, over an older document", Fault::CornerCode, true, cornerMessage},
      {"count check", Fault::CountCheck, false, countMessage},
      {"count check, over an older document", Fault::CountCheck, true, countMessage},
#ifndef _WIN32
      {"failed write", Fault::FailedWrite, false, writeMessage},
      {"failed write, over an older document", Fault::FailedWrite, true, writeMessage},
#endif
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts without a document from the row before; removing a file that is not there is
    // no error.
    std::filesystem::remove(output);
    if (row.olderDocument) writeFile(output, older);
    // The listing is taken after the older document is in place, so it shows the folder exactly as
    // the run finds it.
    const std::vector<std::string> before = namesIn(dir.path().string());
    FakePlatform fake;
    fake.modulePath = platform.modulePath;
    int status = 0;
    if (row.fault == Fault::CountCheck) {
      // The drawing changes between the two passes of color 1: a face of it disappears.
      std::string changed = drawing;
      changed.replace(changed.find("62\r\n1\r\n"), 8, "62\r\n3\r\n");
      // runConversion opens the drawing by its path, so a source that changes between passes has
      // to be handed to a Conversion directly. saveDocument then does the writing and reporting
      // that the other cases reach through runConversion.
      Conversion conversion;
      ASSERT_TRUE(conversion.open(std::make_unique<testing::ChangingSource>(drawing, 2, changed),
                                  dir.file("plate.dxf")));
      conversion.prepareMaterials(1, {});
      status = saveDocument(fake, conversion, ConversionOptions{}, dir.file("plate.dxf"), output);
    } else if (row.fault == Fault::CornerCode) {
      // The cut text stays in plate.dxf for the following rows, which is why the failed write case
      // writes the whole drawing back first.
      writeFile(dir.file("plate.dxf"), cut);
      status = runConversion(fake, dir.file("plate.dxf"));
    } else {
#ifndef _WIN32
      // A file size limit makes the system refuse the document's first block.
      writeFile(dir.file("plate.dxf"), drawing);
      rlimit original{};
      ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
      rlimit small = original;
      // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
      // the soft one again without special rights.
      small.rlim_cur = 512;
      // Passing the limit sends SIGXFSZ, which ends the process by default. Ignoring it turns the
      // refusal into an ordinary write error, so it has to be ignored before the run starts.
      signal(SIGXFSZ, SIG_IGN);
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
      status = runConversion(fake, dir.file("plate.dxf"));
      // The limit holds for the whole process, so it is lifted right after the run and before the
      // signal gets its default action back.
      setrlimit(RLIMIT_FSIZE, &original);
      signal(SIGXFSZ, SIG_DFL);
#endif
    }
    EXPECT_EQ(status, -1);
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text, row.message);
    // Equal listings show that no temporary file stayed behind and, in rows without an older
    // document, that no document was made.
    EXPECT_EQ(namesIn(dir.path().string()), before);
    if (row.olderDocument) {
      EXPECT_EQ(readFile(output), older);
    }
  }
}

#ifndef _WIN32
// A new document takes the place of the older one with its permissions, and through a link
// the link's target is replaced while the link stays.
TEST_F(RunConversionTest, ReplacedDocumentsKeepPermissionsAndLinks) {
  const std::string input = writeDrawing("plate.dxf");
  const std::string output = dir.file("plate.x3d");
  // stat follows links, so this gives the mode of the file a link leads to. The mask keeps the
  // permission bits and drops those for the file type.
  auto mode = [](const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
  };

  // umask can be read only by setting it, so it is set to 0 for a moment and put back at once.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(runConversion(platform, input), 0);
  // A new document gets the usual mode of a new file: with a mask of 022 that is 0644.
  EXPECT_EQ(mode(output), 0666u & ~mask);
  const std::string document = readFile(output);

  // 0640 differs from what a mask of 022 would give, so finding it after the run shows that the
  // mode was carried over from the older document.
  chmod(output.c_str(), 0640);
  writeFile(output, "an older document\r\n");
  EXPECT_EQ(runConversion(platform, input), 0);
  EXPECT_EQ(readFile(output), document);
  EXPECT_EQ(mode(output), 0640u);

  // create_symlink fails on a name that exists, so the plain document has to go first.
  std::filesystem::remove(output);
  std::filesystem::create_directory(dir.file("elsewhere"));
  writeFile(dir.file("elsewhere/target.x3d"), "an older document\r\n");
  // The target is relative and is resolved from the link's own folder, not from the working
  // directory.
  std::filesystem::create_symlink("elsewhere/target.x3d", output);
  EXPECT_EQ(runConversion(platform, input), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(output));
  EXPECT_EQ(readFile(dir.file("elsewhere/target.x3d")), document);
  // The target's folder must also be free of temporary files, not only the folder that holds the
  // link.
  EXPECT_EQ(namesIn(dir.file("elsewhere")), std::vector<std::string>{"target.x3d"});

  // A link to a file not there yet makes that file.
  std::filesystem::remove(output);
  // Removing the link above left target.x3d in place, so this link gets a new name that nothing
  // stands behind yet.
  std::filesystem::create_symlink("elsewhere/new.x3d", output);
  EXPECT_EQ(runConversion(platform, input), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(output));
  EXPECT_EQ(readFile(dir.file("elsewhere/new.x3d")), document);
}

#endif

// The settings file's markers choose the reader and the palette before the drawing is read,
// and the command line's choice wins over them. A face with no color takes its layer's, which
// only the reader of any layout knows; color 1 shows which materials were given.
// The page follows its document where the settings file's line or the command line asks for
// it (the command line winning), and the completion report says where it is or why it is not.
TEST_F(RunConversionTest, PageBesideTheDocument) {
  const std::string input = writeDrawing("plate.dxf");
  const std::string page = dir.file("plate.html");
  const std::string completed =
      "facetor Conversion Completed !!\n\nfrom / to\n" + input + "    \n" + dir.file("plate.x3d");
  struct Row {
    const char* name;
    bool marker;
    std::optional<bool> choice;
    bool written;
  };
  // An empty choice leaves the decision to the settings file, while false is a decision of its
  // own: the last row writes no page although the line asks for one.
  const Row rows[] = {
      {"no line, no choice", false, {}, false},
      {"the settings file's line", true, {}, true},
      {"the command line", false, true, true},
      {"the command line against the line", true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A page from an earlier row would make the check for its existence pass without this run.
    std::filesystem::remove(page);
    // The marker line goes above the header, and the file is written anew for each row, so no
    // marker carries over.
    writeFile(cfg(), std::string(row.marker ? "HTML_PAGE\n" : "") + std::string(kSettingsHeader) +
                         "\nBEGIN_WITH_SCALEBOX\nEND_WITH_ROTATION\n");
    FakePlatform fake;
    fake.modulePath = platform.modulePath;
    // Only the page is chosen here; the reader and the palette stay with the settings file.
    ReaderChoice choice;
    choice.page = row.choice;
    EXPECT_EQ(runConversion(fake, input, choice), 0);
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text, completed + (row.written ? "\npage: " + page : ""));
    EXPECT_EQ(std::filesystem::exists(page), row.written);
    if (!row.written) continue;
    const std::string html = readFile(page);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
    // The page shows the drawing's name without its folder.
    EXPECT_NE(html.find("<h1 id=\"name\">plate.dxf</h1>"), std::string::npos);
    // These are sizes over both faces: x and y run from 0 to 2 in the color 1 face, z from 0 to 2
    // in the color 5 face.
    EXPECT_NE(html.find("<div><dt>Extents</dt><dd>x 2 y 2 z 2</dd></div>"), std::string::npos);
    // The document is in it, every "<" as the page's script reads it.
    EXPECT_NE(html.find("\\x3c/X3D>\r\n\\x3c!-- "), std::string::npos);
  }
}

// The document comes first: without it there is no page, and a page that fails does not turn the
// run into a failure. Each case that finishes without a page gives its own reason in the last line
// of the completion report.
TEST_F(RunConversionTest, NoPageWithoutItsDocument) {
  const std::string input = writeDrawing("plate.dxf");
  const std::string document = dir.file("plate.x3d");
  const std::string page = dir.file("plate.html");
  ReaderChoice choice;
  choice.page = true;

  // A failed run writes neither.
  const std::string empty = dir.file("empty.dxf");
  // This drawing ends at once and has no faces, so the run fails before there is a document to
  // show.
  writeFile(empty, "0\nEOF\n");
  EXPECT_EQ(runConversion(platform, empty, choice), -1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("empty.x3d")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("empty.html")));

  // A page that cannot be written costs the page alone; an older one stays as it was.
  std::filesystem::create_directory(page);
  for (const bool explains : {false, true}) {
    SCOPED_TRACE(explains);
    std::filesystem::remove(document);
    FakePlatform fake;
    fake.modulePath = platform.modulePath;
    fake.explains = explains;
    // A folder stands where the page should go, yet the status is 0 and the icon is Information,
    // since the document itself was written.
    EXPECT_EQ(runConversion(fake, input, choice), 0);
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].icon, IconKind::Information);
    const std::string line =
        "\nno page: " + page + " could not be written" + (explains ? ": a folder, not a file" : "");
    // Only the end of the text is compared, as the line about the page comes last.
    EXPECT_EQ(fake.boxes[0].text.substr(fake.boxes[0].text.size() - line.size()), line);
    EXPECT_TRUE(std::filesystem::exists(document));
  }
  // The folder is empty, so remove takes it away. The name must be free for the checks that
  // follow.
  std::filesystem::remove(page);

  // A document over the limit gets none.
  Conversion conversion;
  ASSERT_TRUE(conversion.open(input));
  conversion.prepareMaterials(1, {});
  FakePlatform fake;
  // Calling saveDocument directly allows a limit of 1000 bytes, which even this drawing of two
  // faces exceeds. The document is still written and the status stays 0.
  EXPECT_EQ(saveDocument(fake, conversion, {}, input, document, -1, PageRequest{true, 1000}), 0);
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.boxes[0].text, "facetor Conversion Completed !!\n\nfrom / to\n" + input +
                                    "    \n" + document +
                                    "\nno page: the document is larger than 1000 bytes, more "
                                    "than a web browser holds comfortably");
  EXPECT_FALSE(std::filesystem::exists(page));

  // A document whose own name ends in .html keeps it.
  FakePlatform saving;
  saving.modulePath = platform.modulePath;
  // The Save answer is plate.html, the same name the page would be given, so writing the page
  // would overwrite the document.
  saving.answers = {input, page};
  // The request sets nothing but the choice, so both names come from the queued answers.
  RunRequest request;
  request.choice = choice;
  EXPECT_EQ(runConversions(saving, request), 0);
  ASSERT_EQ(saving.boxes.size(), 1u);
  // This takes the last line of the report together with the line feed before it.
  EXPECT_EQ(saving.boxes[0].text.substr(saving.boxes[0].text.rfind('\n')),
            "\nno page: its name is the document's");
  // The file begins as XML and not as an HTML page, so it is the document that was kept.
  EXPECT_EQ(readFile(page).rfind("<?xml", 0), 0u);
}

// One drawing is read under different settings and choices. Whether it converts shows which reader
// ran, and the material of color 1 shows which palette was used.
TEST_F(RunConversionTest, MarkersAndChoicesPickTheReaderAndThePalette) {
  const std::string input = dir.file("modern.dxf");
  // The face lies on layer RED and has no code 62 of its own; the layer has 62 with the value 1. A
  // reader that knows layers therefore gives the face color 1, and dxfColor1 appears in the
  // document.
  writeFile(input,
            "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nRED\n70\n0\n62\n1\n"
            "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\n3DFACE\n5\n2A\n8\nRED\n"
            "10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n1\n22\n1\n32\n0\n0\nENDSEC\n"
            "0\nEOF\n");
  const std::string header = std::string(kSettingsHeader) + "\r\n";
  const std::string section = "BEGIN_WITH_SCALEBOX\r\nEND_WITH_ROTATION\r\n";
  struct Row {
    const char* name;
    std::string settings;
    ReaderChoice choice;
    bool converted;
    const char* material;  // of color 1
  };
  // For color 1 the built-in palette gives '.9 0 0' and the standard index '1. 0. 0.'. Where the
  // command line wins, the marker asks for any layout and the choice for the fixed one, so the
  // refusal itself shows which was followed; no material can be checked there.
  const std::vector<Row> rows = {
      {"no markers: the fixed reader refuses", header + section, {}, false, ""},
      {"the reader's marker, without the header",
       "READ_ANY_LAYOUT\r\n" + section,
       {},
       true,
       "diffuseColor='.9 0 0'"},
      {"both markers",
       "READ_ANY_LAYOUT\r\nACI_PALETTE\r\n" + header + section,
       {},
       true,
       "diffuseColor='1. 0. 0.'"},
      {"the command line wins",
       "READ_ANY_LAYOUT\r\n" + section,
       {Reader::FixedLayout, Palette::StandardIndex, {}, {}},
       false,
       ""},
      {"the command line alone",
       header + section,
       {Reader::AnyLayout, Palette::StandardIndex, {}, {}},
       true,
       "diffuseColor='1. 0. 0.'"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    writeFile(cfg(), row.settings);
    // A document from an earlier row would otherwise hide that this run wrote none, or be read in
    // place of a new one.
    std::filesystem::remove(dir.file("modern.x3d"));
    FakePlatform fake;
    fake.modulePath = platform.modulePath;
    EXPECT_EQ(runConversion(fake, input, row.choice), row.converted ? 0 : -1);
    ASSERT_EQ(fake.boxes.size(), 1u);
    if (!row.converted) {
      EXPECT_EQ(fake.boxes[0].icon, IconKind::Error);
      EXPECT_FALSE(std::filesystem::exists(dir.file("modern.x3d")));
      continue;
    }
    const std::string document = readFile(dir.file("modern.x3d"));
    keepDocument(dir.file("modern.x3d"), std::to_string(i));
    // The material has to follow directly after the declaration of color 1, so a match elsewhere
    // in the document does not count.
    EXPECT_NE(document.find("<ProtoDeclare name='dxfColor1'>\r\n<ProtoBody><Material "
                            "containerField='material' " +
                            std::string(row.material) + "/>"),
              std::string::npos);
    // A run only reads a settings file that is already there: even the one without the header
    // stays exactly as written.
    EXPECT_EQ(readFile(cfg()), row.settings);
  }
}

}  // namespace
}  // namespace facetor
