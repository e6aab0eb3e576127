/*
 * Fills the places of an embedded page template in a single pass and sends the result to a byte
 * sink. Both ways of writing a page share one loop over the template and differ in the callback
 * that supplies the document: from a string in one piece, or from a file block by block. Loop and
 * callback share one text buffer, which is flushed before the callback runs and which the callback
 * empties after each write. A failure stops the loop, but what the sink has already taken stays
 * there, so the caller is left with a partial page.
 */
#include "page/page_writer.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include "platform/file_errors.h"

namespace facetor {
namespace embedded {
// The page's own text with its places marked, and the runtime: written by cmake/EmbedText.cmake.
extern const std::string_view kPageTemplate;
extern const std::string_view kX3domScript;
extern const std::string_view kX3domStyle;
}  // namespace embedded

namespace {

// Bytes of the document read back at a time.
constexpr std::size_t kBlockBytes = std::size_t{256} << 10;

// The places of the page template, each between two "@".
constexpr std::string_view kMarkers[] = {"@TITLE@",     "@NAME@",      "@FACTS@",
                                         "@X3DOM_CSS@", "@X3DOM_JS@", "@SCENE@"};

// `value` with `decimals` decimals at most: trailing zeros go, and a zero has no sign.
std::string number(double value, int decimals) {
  if (!std::isfinite(value)) return value > 0 ? "inf" : value < 0 ? "-inf" : "nan";
  // The largest double has 309 digits before the point, which leaves room for a sign and dozens of
  // decimals. A value that still does not fit gives an empty text.
  char digits[400];
  auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed,
                           decimals);
  std::string text(digits, end.ec == std::errc() ? end.ptr : digits);
  // Only zeros after a point may go: 100 with no decimals stays "100". With two decimals, -0.004
  // becomes "-0.00", then "-0.", then "-0", and at last "0".
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

std::string fact(std::string_view name, std::string_view value) {
  std::string line = "<div><dt>";
  line.append(name).append("</dt><dd>").append(value).append("</dd></div>\n");
  return line;
}

// Writes the page with `scene` writing the document's data block; the first failure counts.
PageResult writeWith(const PageFacts& facts, ByteSink& out,
                     const std::function<PageResult(std::string&)>& scene) {
  std::string text;
  PageResult result;
  auto flush = [&] {
    if (result && !text.empty() && !out.write(text.data(), text.size())) {
      result.failure = PageFailure::WriteFailed;
    }
    text.clear();
  };
  std::string_view page = embedded::kPageTemplate;
  while (result && !page.empty()) {
    std::size_t at = std::string_view::npos;
    std::string_view marker;
    for (std::string_view m : kMarkers) {
      std::size_t found = page.find(m);
      // npos is the largest value, so a marker that is not found never wins, and the earliest one
      // in the rest of the template does. Inserted text is not searched: a drawing named "@SCENE@"
      // stays as it is.
      if (found < at) {
        at = found;
        marker = m;
      }
    }
    text.append(page.substr(0, at));
    if (at == std::string_view::npos) break;
    page.remove_prefix(at + marker.size());
    if (marker == "@TITLE@" || marker == "@NAME@") {
      text.append(htmlEscaped(facts.drawingName));
    } else if (marker == "@FACTS@") {
      text.append(factsList(facts));
    } else if (marker == "@X3DOM_CSS@") {
      text.append(embedded::kX3domStyle);
    } else if (marker == "@X3DOM_JS@") {
      // The script goes to the sink without a copy through the buffer, so the text before it must
      // be written first to keep the order.
      flush();
      if (result && !out.write(embedded::kX3domScript.data(), embedded::kX3domScript.size())) {
        result.failure = PageFailure::WriteFailed;
      }
    } else {
      flush();
      if (result) result = scene(text);
    }
  }
  flush();
  return result;
}

}  // namespace

// One pass over the input, so the "&" of an entity just added is not escaped again. With both
// quotes replaced, the result also fits inside a quoted attribute.
std::string htmlEscaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
        break;
    }
  }
  return escaped;
}

// Without a "<" the data cannot hold a closing tag, and doubled backslashes keep the document's
// own from being read as escapes. Each byte is replaced by itself, so a block may end anywhere,
// even within a UTF-8 character.
void appendSceneData(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '<') {
      out += "\\x3c";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
}

std::string factsList(const PageFacts& facts) {
  std::string list = fact("Triangles", std::to_string(facts.triangles));
  list += fact("Colors", std::to_string(facts.colors));
  if (facts.box) {
    const DrawingBox& box = *facts.box;
    const char* axes[] = {"x ", "y ", "z "};
    std::string extents;
    std::string low;
    std::string high;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      const std::string separator = axis == 0 ? "" : " ";
      // Rounded from the exact difference, so it may not match the bounds as printed: with one
      // decimal, 0.04 to 0.16 shows "0 to 0.2" but an extent of 0.1.
      extents += separator + axes[axis] + number(box.high[axis] - box.low[axis], box.decimals);
      low += separator + number(box.low[axis], box.decimals);
      high += separator + number(box.high[axis], box.decimals);
    }
    list += fact("Extents", extents);
    list += fact("From", low + " to " + high);
  }
  return list;
}

PageResult writePage(const PageFacts& facts, std::string_view documentText, ByteSink& out) {
  return writeWith(facts, out, [&](std::string& text) {
    appendSceneData(text, documentText);
    PageResult written;
    if (!out.write(text.data(), text.size())) written.failure = PageFailure::WriteFailed;
    text.clear();
    return written;
  });
}

PageResult writePage(const PageFacts& facts, const std::string& documentPath,
                     std::int64_t documentBytes, ByteSink& out) {
  return writeWith(facts, out, [&](std::string& text) {
    PageResult read;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(documentPath.c_str(), "rb"),
                                                         &std::fclose);
    if (file == nullptr) {
      read.failure = PageFailure::DocumentUnreadable;
      read.system = systemErrorOf(errno, false);
      return read;
    }
    std::unique_ptr<char[]> block(new char[kBlockBytes]);
    std::int64_t total = 0;
    for (;;) {
      const std::size_t got = std::fread(block.get(), 1, kBlockBytes, file.get());
      total += static_cast<std::int64_t>(got);
      // Checked before the block is written, so a file that has grown past the expected size adds
      // nothing beyond it and ends as DocumentChanged below.
      if (total > documentBytes) break;
      appendSceneData(text, std::string_view(block.get(), got));
      if (!out.write(text.data(), text.size())) {
        read.failure = PageFailure::WriteFailed;
        return read;
      }
      text.clear();
      // fread returns less than asked only at the end or on an error. A file of exactly one block
      // takes a second read, which gets 0 bytes.
      if (got < kBlockBytes) break;
    }
    // Tested first, since a read error also leaves the total short and would otherwise pass for a
    // changed document.
    if (std::ferror(file.get())) {
      read.failure = PageFailure::DocumentUnreadable;
    } else if (total != documentBytes) {
      read.failure = PageFailure::DocumentChanged;
    }
    return read;
  });
}

}  // namespace facetor
