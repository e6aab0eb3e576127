#include "page/page_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "temp_dir.h"
#include "test_streams.h"

namespace facetor {
namespace embedded {
extern const std::string_view kX3domScript;
extern const std::string_view kX3domStyle;
}  // namespace embedded

namespace {

using testing::TempDir;
using testing::writeFile;

std::string lowered(std::string_view text) {
  std::string low(text);
  std::transform(low.begin(), low.end(), low.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return low;
}

// The document text the page's script reads back from its data block.
std::string sceneOf(const std::string& page) {
  const std::string start = "<script type=\"text/plain\" id=\"scene-text\">";
  const std::size_t from = page.find(start);
  if (from == std::string::npos) return "(no data block)";
  const std::size_t begin = from + start.size();
  // The HTML parser ends the block at the first "</script" in any case.
  const std::size_t end = lowered(page).find("</script", begin);
  std::string text;
  const std::string_view data(page.data() + begin, end - begin);
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data.substr(i, 4) == "\\x3c") {
      text += '<';
      i += 3;
    } else if (data.substr(i, 2) == "\\\\") {
      text += '\\';
      i += 1;
    } else {
      text += data[i];
    }
  }
  return text;
}

// A sink that takes `room` bytes and refuses the rest.
struct ShortSink : ByteSink {
  explicit ShortSink(std::size_t bytes) : room(bytes) {}
  bool write(const char* data, std::size_t size) override {
    if (size > room) return false;
    room -= size;
    text.append(data, size);
    return true;
  }
  std::size_t room;
  std::string text;
};

PageFacts plateFacts() {
  PageFacts facts;
  facts.drawingName = "plate.dxf";
  facts.triangles = 2;
  facts.colors = 1;
  facts.box = DrawingBox{{0, 0, -0.000001}, {2, 0.5, 3}, 5};
  return facts;
}

// The runtime goes into a script block of an HTML page as it is: nothing in it may end the
// block or open a comment in which an end tag would not count.
TEST(PageWriter, TheRuntimeFitsAScriptBlock) {
  const std::string script = lowered(embedded::kX3domScript);
  EXPECT_GT(script.size(), 500000u);
  EXPECT_EQ(script.find("</script"), std::string::npos);
  EXPECT_EQ(script.find("<!--"), std::string::npos);
  EXPECT_NE(script.find("x3dom 1.8."), std::string::npos);
  EXPECT_EQ(lowered(embedded::kX3domStyle).find("</style"), std::string::npos);
}

// Whatever the document holds, the script reads back its very text: end tags of a script,
// comments, backslashes and the page's own escape among them.
TEST(PageWriter, TheSceneReadsBackWhateverItHolds) {
  const std::string documents[] = {
      "<?xml version=\"1.0\"?>\r\n<X3D><Scene><Coordinate point='0 0 0'/></Scene></X3D>\r\n",
      "<Scene><!-- <script> --></script></SCRIPT><Shape/></Scene>",
      "<Scene><Text string='\"a\\\\x3c b \\\\\\\\ c\\\\\"'/></Scene>",
      "",
  };
  for (const std::string& document : documents) {
    SCOPED_TRACE(document);
    StringSink sink;
    ASSERT_TRUE(writePage(plateFacts(), document, sink));
    EXPECT_EQ(sceneOf(sink.text), document);
    EXPECT_NE(sink.text.find(std::string(embedded::kX3domScript)), std::string::npos);
    EXPECT_EQ(sink.text.find("@SCENE@"), std::string::npos);
    EXPECT_EQ(sink.text.rfind("</html>\n"), sink.text.size() - 8);
  }
}

TEST(PageWriter, NamesTheDrawingWithItsCountsAndBox) {
  PageFacts facts = plateFacts();
  facts.drawingName = "a <b> & 'c'.dxf";
  StringSink sink;
  ASSERT_TRUE(writePage(facts, "<Scene/>", sink));
  EXPECT_NE(sink.text.find("<title>a &lt;b&gt; &amp; &#39;c&#39;.dxf</title>"),
            std::string::npos);
  EXPECT_EQ(factsList(plateFacts()),
            "<div><dt>Triangles</dt><dd>2</dd></div>\n"
            "<div><dt>Colors</dt><dd>1</dd></div>\n"
            "<div><dt>Extents</dt><dd>x 2 y 0.5 z 3</dd></div>\n"
            "<div><dt>From</dt><dd>0 0 0 to 2 0.5 3</dd></div>\n");
  facts.box.reset();
  EXPECT_EQ(factsList(facts).find("Extents"), std::string::npos);
}

TEST(PageWriter, ReadsTheDocumentFileBack) {
  TempDir dir;
  const std::string path = dir.file("plate.x3d");
  // More than one block of the reading.
  std::string document = "<Scene>";
  while (document.size() < 600000) document += "<Coordinate point='1 2 3'/>\r\n\\";
  document += "</Scene>";
  writeFile(path, document);
  const auto size = static_cast<std::int64_t>(document.size());

  StringSink sink;
  ASSERT_TRUE(writePage(plateFacts(), path, size, sink));
  EXPECT_EQ(sceneOf(sink.text), document);

  struct Row {
    const char* name;
    std::string path;
    std::int64_t bytes;
    PageFailure failure;
  };
  const Row rows[] = {
      {"no document", dir.file("missing.x3d"), size, PageFailure::DocumentUnreadable},
      {"a folder", dir.path().string(), size, PageFailure::DocumentUnreadable},
      {"shorter than written", path, size + 1, PageFailure::DocumentChanged},
      {"longer than written", path, size - 1, PageFailure::DocumentChanged},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StringSink ignored;
    EXPECT_EQ(writePage(plateFacts(), row.path, row.bytes, ignored).failure, row.failure);
  }
  for (const std::size_t room : {std::size_t{100}, std::size_t{1000000}, sink.text.size() - 10}) {
    SCOPED_TRACE(room);
    ShortSink full(room);
    EXPECT_EQ(writePage(plateFacts(), path, size, full).failure, PageFailure::WriteFailed);
  }
}

}  // namespace
}  // namespace facetor
