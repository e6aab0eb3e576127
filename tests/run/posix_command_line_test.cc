/*
 * Checks how an argument list becomes a PosixCommandLine, and how drawings and an output name
 * become a plan of documents. The first three tests pass tables of arguments to
 * parsePosixCommandLine and compare the action, the interface, the drawings, the output, the
 * reader choices or the problem text. The last two call planDocuments directly with drawings and
 * an output, so they do not depend on the parser. A plan is usable when its problem is empty;
 * otherwise the problem holds the exact words to show.
 */
#include "run/posix_command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "run/output_paths.h"
#include "temp_dir.h"

namespace facetor {
namespace {

using Action = PosixCommandLine::Action;
using Drawings = std::vector<std::string_view>;

// Joins the arguments with blanks for the failure trace, as the rows have no names of their own.
// An empty list gives an empty trace.
std::string shown(const std::vector<const char*>& arguments) {
  std::string text;
  for (const char* argument : arguments) text.append(argument).append(" ");
  return text;
}

// Of a repeated option the last one wins: "-o y" after "--output x" leaves y. An -o takes the next
// argument whatever it looks like, so in "-o -- a" the output is "--" and a is still a drawing.
// Help, version and an unknown option end the reading where they stand: "-h --frob" is Help, while
// "--frob --help" is Unusable. What was read before that point is kept, as the drawings before
// --help show.
TEST(PosixCommandLine, OptionsStandAnywhereUpToTheDoubleDash) {
  struct Case {
    std::vector<const char*> arguments;
    Action action;
    Interface interface;
    Drawings drawings;
    std::optional<std::string_view> output;
  };
  const std::vector<Case> cases = {
      {{}, Action::Convert, Interface::Automatic, {}, {}},
      {{"plate.dxf"}, Action::Convert, Interface::Automatic, {"plate.dxf"}, {}},
      {{"a", "b.dxf", "c"}, Action::Convert, Interface::Automatic, {"a", "b.dxf", "c"}, {}},
      {{"a", "--ui=console", "b"}, Action::Convert, Interface::Console, {"a", "b"}, {}},
      {{"--ui=gui", "--ui=console", "a"}, Action::Convert, Interface::Console, {"a"}, {}},
      {{"a", "--", "--help", "-o", "-"},
       Action::Convert,
       Interface::Automatic,
       {"a", "--help", "-o", "-"},
       {}},
      {{"--"}, Action::Convert, Interface::Automatic, {}, {}},
      {{"-"}, Action::Convert, Interface::Automatic, {"-"}, {}},
      {{"a", "-o", "out"}, Action::Convert, Interface::Automatic, {"a"}, "out"},
      {{"-oout/", "a", "b"}, Action::Convert, Interface::Automatic, {"a", "b"}, "out/"},
      {{"--output=x.x3d", "a"}, Action::Convert, Interface::Automatic, {"a"}, "x.x3d"},
      {{"--output", "x", "a", "-o", "y"}, Action::Convert, Interface::Automatic, {"a"}, "y"},
      {{"-o", "--", "a"}, Action::Convert, Interface::Automatic, {"a"}, "--"},
      {{"plate", "more", "--help"}, Action::Help, Interface::Automatic, {"plate", "more"}, {}},
      {{"-h", "--frob"}, Action::Help, Interface::Automatic, {}, {}},
      {{"--ui=console", "--version"}, Action::Version, Interface::Console, {}, {}},
      {{"--frob", "--help"}, Action::Unusable, Interface::Automatic, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.arguments));
    PosixCommandLine command = parsePosixCommandLine(c.arguments);
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.interface, c.interface);
    EXPECT_EQ(command.drawings, c.drawings);
    EXPECT_EQ(command.output, c.output);
  }
}

// The problem quotes the user's own text, so these strings must match exactly. Option names are
// not matched by their beginning: "--outputs=a" is unknown although --output exists. A bare "--ui"
// reads as an empty interface name, and "--output=" counts as having no path.
TEST(PosixCommandLine, UnusableArgumentsSayWhy) {
  struct Case {
    std::vector<const char*> arguments;
    const char* problem;
  };
  const std::vector<Case> cases = {
      {{"-x", "a"}, "unknown option \"-x\""},
      {{"a", "--frob"}, "unknown option \"--frob\""},
      {{"--outputs=a"}, "unknown option \"--outputs=a\""},
      {{"a", "-o"}, "option -o needs a path"},
      {{"a", "--output"}, "option --output needs a path"},
      {{"--output=", "a"}, "option --output needs a path"},
      {{"a", "-o", "-"}, "documents cannot go to standard output (-o -)"},
      {{"-o-"}, "documents cannot go to standard output (-o -)"},
      {{"--ui=tui", "plate"}, "unknown interface \"tui\" (--ui=gui or --ui=console)"},
      {{"--ui"}, "unknown interface \"\" (--ui=gui or --ui=console)"},
      {{"a", "--layout=free"}, "unknown layout \"free\" (--layout=any or --layout=fixed)"},
      {{"--palette="}, "unknown palette \"\" (--palette=aci or --palette=builtin)"},
      {{"--scene=drawn"}, "unknown scene \"drawn\" (--scene=as-drawn or --scene=classic)"},
      {{"--page=html"}, "unknown page \"html\" (--page=yes or --page=no)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.arguments));
    PosixCommandLine command = parsePosixCommandLine(c.arguments);
    // Only the action and the problem are compared; the other members are left open for a command
    // line that cannot be used.
    EXPECT_EQ(command.action, Action::Unusable);
    EXPECT_EQ(command.problem, c.problem);
  }
}

// An option that is not given leaves its optional empty, which differs from every explicit choice:
// "--page=no" gives false, no page option gives no value. Here too the last one wins, so
// "--layout=fixed" followed by "--layout=any" gives AnyLayout.
TEST(PosixCommandLine, ReaderPaletteSceneAndPageChoices) {
  struct Case {
    std::vector<const char*> arguments;
    std::optional<Reader> reader;
    std::optional<Palette> palette;
    std::optional<Scene> scene;
    // The default lets rows that are not about the page leave it out and still expect an empty
    // choice.
    std::optional<bool> page = {};
  };
  const std::vector<Case> cases = {
      {{"plate"}, {}, {}, {}},
      {{"--layout=any", "--palette=aci", "plate"}, Reader::AnyLayout, Palette::StandardIndex, {}},
      {{"plate", "--palette=builtin", "--layout=fixed"}, Reader::FixedLayout, Palette::Builtin, {}},
      {{"--layout=fixed", "plate", "--layout=any", "--scene=as-drawn"},
       Reader::AnyLayout,
       {},
       Scene::AsDrawn},
      {{"--scene=classic", "a"}, {}, {}, Scene::Classic},
      {{"--page=yes", "a"}, {}, {}, {}, true},
      {{"a", "--page=yes", "--page=no"}, {}, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.arguments));
    PosixCommandLine command = parsePosixCommandLine(c.arguments);
    EXPECT_EQ(command.action, Action::Convert);
    EXPECT_EQ(command.choice.reader, c.reader);
    EXPECT_EQ(command.choice.palette, c.palette);
    EXPECT_EQ(command.choice.scene, c.scene);
    EXPECT_EQ(command.choice.page, c.page);
  }
}

// For one drawing, a plain output names the document, and .x3d is added if the last part of the
// path has no ending: "dir.v2/out" becomes "dir.v2/out.x3d", as the dot in the folder does not
// count. A trailing slash or an existing folder makes it a folder, and so do several drawings:
// "out" then gives "out/a.x3d". Folders of the drawing's own path are dropped inside an output
// folder.
TEST(PlanDocuments, OutputIsADocumentOrAFolder) {
  testing::TempDir dir;
  // The row that uses this folder has no trailing slash, so it must exist on disk before the plan
  // is made.
  std::filesystem::create_directory(dir.path() / "folder");
  const std::string folder = dir.file("folder");
  struct Case {
    Drawings drawings;
    std::string output;
    std::vector<std::string> documents;
  };
  const std::vector<Case> cases = {
      {{"a", "b.dxf", "c.DXF"}, "", {"a.x3d", "b.x3d", "c.x3d"}},
      {{"\"my plate\""}, "", {"my plate.x3d"}},
      {{"a"}, "out", {"out.x3d"}},
      {{"a"}, "out.wrl", {"out.wrl"}},
      {{"a"}, "dir.v2/out", {"dir.v2/out.x3d"}},
      {{"sub/a.dxf"}, "out/", {"out/a.x3d"}},
      {{"sub/a.dxf"}, folder, {folder + "/a.x3d"}},
      {{"a", "sub/b"}, "out", {"out/a.x3d", "out/b.x3d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    PlannedDocuments plan = planDocuments(c.drawings, c.output, true);
    EXPECT_EQ(plan.problem, "");
    // The loop below indexes the plan by the expected count, so a plan of another size has to stop
    // the test here.
    ASSERT_EQ(plan.drawings.size(), c.documents.size());
    for (std::size_t i = 0; i < c.documents.size(); ++i) {
      EXPECT_EQ(plan.drawings[i].x3dPath, c.documents[i]);
    }
  }
}

// Documents are compared by the place they lead to, not by spelling: "x/a" and "./x/../x/a" clash
// even with b between them. The message gives both drawings with their endings, then the document
// as the later drawing spells it.
TEST(PlanDocuments, TwoDrawingsForOneDocumentAreAProblem) {
  struct Case {
    Drawings drawings;
    std::string output;
    const char* problem;
  };
  const std::vector<Case> cases = {
      {{"a", "a.dxf"}, "", "two drawings would write one document: a.dxf and a.dxf both to a.x3d"},
      {{"a.dxf", "a.DXF"},
       "",
       "two drawings would write one document: a.dxf and a.DXF both to a.x3d"},
      {{"x/a", "b", "./x/../x/a"},
       "",
       "two drawings would write one document: x/a.dxf and ./x/../x/a.dxf both to ./x/../x/a.x3d"},
      {{"x/a", "y/a"},
       "out",
       "two drawings would write one document: x/a.dxf and y/a.dxf both to "
       "out/a.x3d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    EXPECT_EQ(planDocuments(c.drawings, c.output, true).problem, c.problem);
  }
  testing::TempDir dir;
  // An empty file is enough: the name exists and is not a folder, so two drawings cannot go into
  // it.
  testing::writeFile(dir.file("taken"), "");
  EXPECT_EQ(planDocuments(Drawings{"a", "b"}, dir.file("taken"), true).problem,
            "the documents of several drawings go into a folder, and " + dir.file("taken") +
                " is no folder");
  // On a file system that does not tell case apart, the two spellings are one drawing.
  EXPECT_EQ(planDocuments(Drawings{"a.dxf", "b.DXF"}, "", false).problem, "");
}

}  // namespace
}  // namespace facetor
