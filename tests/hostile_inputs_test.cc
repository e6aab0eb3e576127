// The real executable on every failure and on inputs that are broken, huge, binary, unreadable
// or oddly named: each run ends with a clear message and exit status 255, or with a correct
// conversion, and writes nothing but its document and its settings file. A failed run leaves
// no document behind and an existing one as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "documents.h"
#include "dxf_writer.h"
#include "program_run.h"
#include "temp_dir.h"

namespace facetor {
namespace {

namespace fs = std::filesystem;
using testing::keepDocument;
using testing::Outcome;
using testing::readFile;
using testing::runProgram;
using testing::writeFile;
using tools::Corner;
using tools::DxfWriter;

constexpr std::array<Corner, 4> kSquare = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 1}}};
constexpr std::size_t kLongLine = 50u << 20;

// The values of a unit square's corners, in the order of the corner codes.
const std::initializer_list<std::string_view> kUnitValues = {"0", "0", "0", "1", "0", "0",
                                                             "1", "1", "0", "0", "1", "0"};

std::string plate() { return readFile(std::string(FACETOR_EXAMPLES) + "/plate.dxf"); }

// The first `count` lines of `text`.
std::string firstLines(const std::string& text, int count) {
  std::size_t end = 0;
  for (int i = 0; i < count; ++i) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

// Bytes that are neither digits, letters nor line feeds, in lines of 100: no line of it reads
// as a number or holds a name.
std::string garbage(int lines) {
  std::string bytes;
  std::uint32_t state = 12345;
  for (int line = 0; line < lines; ++line) {
    for (int i = 0; i < 100; ++i) {
      state = state * 1103515245u + 12345u;
      auto byte = static_cast<char>((state >> 16) & 0xff);
      if ((byte >= 0x0a && byte < 0x7f) || byte == '\n') byte = static_cast<char>(0x80 | byte);
      bytes += i % 10 == 0 ? '\0' : byte;
    }
    bytes += '\n';
  }
  return bytes;
}

// A drawing with one face whose layer name is a single line of 50 MB.
void writeLongLayer(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << DxfWriter().begin().pair("0", "3DFACE").text();
  const std::string block(1 << 20, 'L');
  out << "8\r\n";
  for (std::size_t i = 0; i < kLongLine; i += block.size()) out << block;
  out << "\r\n" << DxfWriter().pair("62", "3").text();
  std::string rest = DxfWriter().face(3, kSquare).end().text();
  out << rest.substr(rest.find("10\r\n"));
}

void writeLongLine(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  const std::string block(1 << 20, '7');
  for (std::size_t i = 0; i < kLongLine; i += block.size()) out << block;
}

// What lies in a folder: the bytes of each file of up to a megabyte, the size of larger ones,
// "dir" for a folder.
std::map<std::string, std::string> contents(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory()) {
      entries[name] = "dir";
    } else if (entry.file_size() > (1u << 20)) {
      entries[name] = std::to_string(entry.file_size()) + " bytes";
    } else {
      fs::perms perms = entry.status().permissions();
      fs::permissions(entry.path(), fs::perms::owner_read, fs::perm_options::add);
      entries[name] = readFile(entry.path().string());
      fs::permissions(entry.path(), perms);
    }
  }
  return entries;
}

struct Row {
  const char* name;
  std::function<void(const fs::path& work)> prepare;  // writes the input into the folder
  std::string input;                                  // the command line: this name in the folder
  // The message after "facetor: error: ", "@" standing for the folder. Empty for a run that
  // converts; the document is then the input's name with ".x3d" and holds `polygons`.
  std::string message;
  int polygons = 0;
  bool unprivileged = false;              // as the user nobody when the test runs as root
  const char* holds = "";                 // a text the scene of the document holds
  std::vector<std::string> options = {};  // before the input on the command line
};

struct HostileInputs : testing::ProgramCopy {
  HostileInputs() {
    fs::create_directories(capture);
    // The program may run as nobody: the folders are open to everyone.
    for (const fs::path& folder : {dir.path(), dir.path() / "my.tools"}) {
      fs::permissions(folder, fs::perms::all);
    }
  }

  void check(const Row& row) {
    SCOPED_TRACE(row.name);
    if (fs::exists(work)) fs::permissions(work, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(work);
    fs::create_directory(work);
    fs::permissions(work, fs::perms::all);
    fs::remove(dir.path() / "my.tools/facetor.cfg");
    row.prepare(work);
    const std::map<std::string, std::string> before = contents(work);
    const std::string input = (work / row.input).string();

    std::vector<std::string> arguments = row.options;
    arguments.push_back(input);
    Outcome outcome = runProgram({exe, arguments, work.string(), capture.string(),
                                  testing::Stdin::DevNull, "", row.unprivileged});
    fs::permissions(work, fs::perms::owner_all, fs::perm_options::add);
    std::map<std::string, std::string> after = contents(work);
    expectDefaultSettings();

    if (!row.message.empty()) {
      std::string message = row.message;
      message.replace(message.find('@'), 1, work.string());
      EXPECT_EQ(outcome.status, 255);
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(outcome.err, "facetor: error: " + message + "\n");
      EXPECT_EQ(after, before);  // the input and any older document untouched, nothing new
      return;
    }
    const std::string base = row.input.substr(0, row.input.size() - 4);
    const std::string output = (work / (base + ".x3d")).string();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    const std::string report =
        "facetor Conversion Completed !!\n\nfrom / to\n" + input + "    \n" + output + "\n";
    EXPECT_EQ(outcome.out.substr(0, report.size()), report);
    const std::regex counts(std::to_string(row.polygons) +
                            " triangles?, [0-9]+ colors?, [0-9]+\\.[0-9]{2} s\n");
    EXPECT_TRUE(std::regex_match(outcome.out.substr(std::min(report.size(), outcome.out.size())),
                                 counts))
        << outcome.out;
    const std::string document = after[base + ".x3d"];
    EXPECT_NE(document.find("Converted " + std::to_string(row.polygons) + " polygons. -->\r\n"),
              std::string::npos);
    const std::string scene = document.substr(std::min(document.find("<Scene>"), document.size()));
    EXPECT_EQ(scene.find("inf"), std::string::npos);
    EXPECT_EQ(scene.find("nan"), std::string::npos);
    EXPECT_NE(scene.find(row.holds), std::string::npos) << row.holds;
    after.erase(base + ".x3d");
    std::map<std::string, std::string> unchanged = before;
    unchanged.erase(base + ".x3d");  // an older document is replaced
    EXPECT_EQ(after, unchanged);
    keepDocument(output, "row" + std::to_string(&row - rows.data()));
  }

  const fs::path work = dir.path() / "work";
  const fs::path capture = dir.path() / "capture";
  std::vector<Row> rows;
};

// Writes `text` as `name` in the folder.
std::function<void(const fs::path&)> file(std::string name, std::string text) {
  return [name, text](const fs::path& work) { writeFile((work / name).string(), text); };
}

TEST_F(HostileInputs, EndInAMessageOrAConversionAndWriteNothingElse) {
  DxfWriter allColors;
  allColors.begin();
  for (int color = 0; color < 256; ++color) allColors.face(color, kSquare);
  DxfWriter tooManyColors = allColors;
  allColors.end();
  tooManyColors.face(-1, kSquare).end();

  // Integers and floats as another program could write them, beyond every range.
  const std::string farOut =
      DxfWriter()
          .begin()
          .rawFace("62", "1",
                   {"1e39", "0", "-1e300", "1", "1e-50", "123456789012345678901234567890", "1", "1",
                    "4e38", "0", "1", "-0"})
          .rawFace("62", "-99999999999", kUnitValues)
          .end()
          .text();

  std::string nulValues = plate();
  nulValues.replace(nulValues.find("3DFACE\r\n8\r\n0\r\n"), 14,
                    std::string("3DFACE\r\n8\r\n0\0lay\r\n", 18));
  nulValues.replace(nulValues.find("11\r\n2.0\r\n"), 9, std::string("11\r\n2.0\0\x01z\r\n", 12));

  // A drawing whose faces are fine for the survey, which reads no corners, but whose first
  // output pass meets the end of the file where the code 31 should be.
  const std::string cutInAFace = firstLines(plate(), 20);
  auto olderDocument = [](const fs::path& w, const std::string& name) {
    writeFile((w / name).string(), "an older document\r\n");
  };

  // What the program adds after the fixed texts of its messages.
  const std::string anyLayoutHint =
      "\nthe reader of any layout converts it: --layout=any, or a READ_ANY_LAYOUT line in the "
      "settings file";
  const std::vector<std::string> anyLayout = {"--layout=any"};
  DxfWriter plan;
  plan.begin();
  for (const auto& [type, count] : std::vector<std::pair<std::string, int>>{{"LINE", 12},
                                                                            {"TEXT", 5},
                                                                            {"CIRCLE", 3},
                                                                            {"ARC", 2},
                                                                            {"POINT", 1},
                                                                            {"ELLIPSE", 1},
                                                                            {"LWPOLYLINE", 1}}) {
    for (int i = 0; i < count; ++i) plan.pair("0", type).pair("8", "0").pair("10", "1.5");
  }
  plan.end();
  const std::string unplacedBlock = DxfWriter()
                                        .pair("0", "SECTION")
                                        .pair("2", "BLOCKS")
                                        .pair("0", "BLOCK")
                                        .pair("2", "UNUSED")
                                        .face(3, kSquare)
                                        .pair("0", "ENDBLK")
                                        .pair("0", "ENDSEC")
                                        .begin()
                                        .pair("0", "LINE")
                                        .end()
                                        .text();
  const std::string solids = DxfWriter()
                                 .begin()
                                 .pair("0", "3DSOLID")
                                 .pair("1", "ACIS data")
                                 .pair("0", "3DSOLID")
                                 .pair("0", "REGION")
                                 .pair("0", "LINE")
                                 .end()
                                 .text();
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 29);

  rows = {
      {"a missing input", [](const fs::path&) {}, "missing",
       "Can't open DXF file:\n\n@/missing.dxf\nno such file"},
      {"a text without faces", file("notes.dxf", "Just a note,\r\nno drawing.\r\n"), "notes.dxf",
       "Probably Not DXF file:\nPlease check the file name/format!\n@/notes.dxf line: 4\n"
       "not a DXF file"},
      {"a face without its color code",
       file("nocolor.dxf",
            DxfWriter().begin().pair("0", "3DFACE").pair("8", "0").pair("10", "0.0").end().text()),
       "nocolor",
       "Wrong DXF Color Code\nShould be 62 but 10\n@/nocolor.dxf line 9" + anyLayoutHint},
      {"a color above 255",
       file("bright.dxf", DxfWriter().begin().face(1, kSquare).face(300, kSquare).end().text()),
       "bright.dxf",
       "Beyond Color Index limitation 255 < 300\n@/bright.dxf line 40" + anyLayoutHint},
      {"more than 256 colors", file("many.dxf", tooManyColors.text()), "many.dxf",
       "Beyond Color Count limitation 256 < 257\n@/many.dxf line 7690" + anyLayoutHint},
      {"an empty file", file("empty.dxf", ""), "empty.dxf",
       "Probably Not DXF file:\nPlease check the file name/format!\n@/empty.dxf line: 2\n"
       "an empty file"},
      {"binary garbage with NUL bytes", file("garbage.dxf", garbage(64)), "garbage.dxf",
       "Probably Not DXF file:\nPlease check the file name/format!\n@/garbage.dxf line: 66\n"
       "not a DXF file"},
      {"a single line of 50 MB",
       [](const fs::path& w) { writeLongLine((w / "long.dxf").string()); }, "long.dxf",
       "Probably Not DXF file:\nPlease check the file name/format!\n@/long.dxf line: 2"},
      {"a color index beyond the integer range",
       file("huge.dxf", DxfWriter().begin().rawFace("62", "99999999999", kUnitValues).end().text()),
       "huge.dxf",
       "Beyond Color Index limitation 255 < 2147483647\n@/huge.dxf line 10" + anyLayoutHint},
      {"a group code 2^32 above 62",
       file("wrap.dxf", DxfWriter()
                            .begin()
                            .pair("0", "3DFACE")
                            .pair("8", "0")
                            .pair("4294967358", "1")
                            .end()
                            .text()),
       "wrap.dxf",
       "Wrong DXF Color Code\nShould be 62 but 2147483647\n@/wrap.dxf line 9" + anyLayoutHint},
      {"a folder as the input", [](const fs::path& w) { fs::create_directory(w / "folder.dxf"); },
       "folder.dxf", "Can't open DXF file:\n\n@/folder.dxf\na folder, not a file"},
      {"an unreadable input",
       [](const fs::path& w) {
         writeFile((w / "plate.dxf").string(), plate());
         fs::permissions(w / "plate.dxf", fs::perms::none);
       },
       "plate.dxf", "Can't open DXF file:\n\n@/plate.dxf\npermission denied on the file", 0, true},
      {"an output folder that is not writable",
       [](const fs::path& w) {
         writeFile((w / "plate.dxf").string(), plate());
         fs::permissions(w, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
       },
       "plate.dxf",
       "Can't write X3D file!\nPerhaps specified file already exists and write protected\n\n"
       "@/plate.x3d\npermission denied on its folder",
       0, true},
      // A double quote ends the path, so that a whole quoted command line works.
      {"a double quote in the name", file("say \"hi\".dxf", plate()), "say \"hi\".dxf",
       "Can't open DXF file:\n\n@/say .dxf\nno such file"},
      // The reader of any layout takes the missing corners for 0.
      {"a file cut in the middle of a face", file("cut.dxf", cutInAFace), "cut.dxf",
       "Wrong COORDS + VERTICES Combination!\nxyz 1|2|3*10 + vert 0|1|2|3 <> @/cut.dxf line 21" +
           anyLayoutHint},
      {"a file cut in the middle of a face, over an older document",
       [&](const fs::path& w) {
         writeFile((w / "cut.dxf").string(), cutInAFace);
         olderDocument(w, "cut.x3d");
       },
       "cut.dxf",
       "Wrong COORDS + VERTICES Combination!\nxyz 1|2|3*10 + vert 0|1|2|3 <> @/cut.dxf line 21" +
           anyLayoutHint},
      // A read at the end of the file keeps the last line, so the missing color line reads as
      // 62, and so does every missing corner line.
      {"a file cut after the color code", file("cut62.dxf", firstLines(plate(), 9)), "cut62.dxf",
       "Wrong COORDS + VERTICES Combination!\nxyz 1|2|3*10 + vert 0|1|2|3 <> 62\n"
       "@/cut62.dxf line 11"},
      // Root writes into read-only files, so the run goes as an ordinary user then.
      {"a read-only older document",
       [&](const fs::path& w) {
         writeFile((w / "plate.dxf").string(), plate());
         olderDocument(w, "plate.x3d");
         fs::permissions(w / "plate.x3d",
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       "plate.dxf",
       "Can't write X3D file!\nPerhaps specified file already exists and write protected\n\n"
       "@/plate.x3d\npermission denied on the file",
       0, true},
      {"a PNG image named .dxf", file("image.dxf", png), "image.dxf",
       "Probably Not DXF file:\nPlease check the file name/format!\n@/image.dxf line: 4\n"
       "not a DXF file"},
      {"a 2D plan", file("plan.dxf", plan.text()), "plan.dxf",
       "Probably Not DXF file:\nPlease check the file name/format!\n@/plan.dxf line: 158\n"
       "12 LINE, 5 TEXT, 3 CIRCLE, 2 ARC, 1 POINT and 2 more; no 3D faces"},
      {"faces only in a block that nothing places", file("block.dxf", unplacedBlock), "block.dxf",
       "No 3DFACE, polyface or polygon mesh in DXF file:\n@/block.dxf line 52\n"
       "no triangle in model space: faces in blocks that nothing places",
       0, false, "", anyLayout},
      {"ACIS solids only", file("solids.dxf", solids), "solids.dxf",
       "No 3DFACE, polyface or polygon mesh in DXF file:\n@/solids.dxf line 18\n"
       "2 3DSOLID, 1 REGION, 1 LINE; no 3D faces\n"
       "left out: 2 3DSOLID, 1 REGION (ACIS solids and surfaces, which facetor does not read)",
       0, false, "", anyLayout},

      {"blanks, &, ', < and > in the name", file("my plate & co's <best>.dxf", plate()),
       "my plate & co's <best>.dxf", "", 2},
      {"UTF-8 in the name", file("plaque d'\xc3\xa9t\xc3\xa9.dxf", plate()),
       "plaque d'\xc3\xa9t\xc3\xa9.dxf", "", 2},
      {"bytes that are not UTF-8 in the name", file("raw\xff\xfe\x80.dxf", plate()),
       "raw\xff\xfe\x80.dxf", "", 2},
      {"NUL bytes inside values", file("nul.dxf", nulValues), "nul.dxf", "", 2},
      {"numbers beyond the integer and float ranges", file("far.dxf", farOut), "far.dxf", "", 4,
       false, "340282346638528859811704183484516925440.00000 "},
      // Nobody may make a file in the folder, but the older document is anyone's to write: it
      // is written in place.
      {"an older document in a folder nobody may write to",
       [&](const fs::path& w) {
         writeFile((w / "plate.dxf").string(), plate());
         olderDocument(w, "plate.x3d");
         fs::permissions(w / "plate.x3d", fs::perms::all);
         fs::permissions(w, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
       },
       "plate.dxf", "", 2, true},
      {"faces of all 256 colors", file("colors.dxf", allColors.text()), "colors.dxf", "", 512},
      {"a layer name of 50 MB",
       [](const fs::path& w) { writeLongLayer((w / "layer.dxf").string()); }, "layer.dxf", "", 2},
  };
  for (const Row& row : rows) check(row);
}

}  // namespace
}  // namespace facetor
