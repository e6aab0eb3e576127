/*
 * Words the closing report of a conversion: on a console, a line of counts and elapsed time is
 * built first, then passed in to stand between the fixed text and the notes.
 */
#include "run/completion.h"

#include <charconv>

#include "run/report.h"

namespace facetor {
namespace {

// Only exactly 1 stays singular, so zero gives "0 triangles".
std::string counted(std::int64_t count, std::string_view what) {
  return std::to_string(count) + " " + std::string(what) + (count == 1 ? "" : "s");
}

}  // namespace

std::string completedCounts(Platform& platform, const ConversionResult& written, std::size_t colors,
                            std::int64_t startedMilliseconds) {
  if (platform.messagesInBoxes()) return {};
  std::string line = counted(written.triangles, "triangle") + ", " +
                     counted(static_cast<std::int64_t>(colors), "color");
  if (startedMilliseconds < 0) return line;
  const double seconds =
      static_cast<double>(platform.steadyMilliseconds() - startedMilliseconds) / 1000.0;
  char digits[32];
  // to_chars ignores the locale and writes no terminator, so end.ptr bounds the text; 420 ms
  // becomes "0.42".
  auto end = std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed, 2);
  return line + ", " + std::string(digits, end.ptr) + " s";
}

int showCompletion(Platform& platform, std::string_view dxfPath, std::string_view x3dPath,
                   std::string_view counts, std::string_view notes) {
  std::string text = composeReport(msg::kCompleted, dxfPath, 0, "    \n", x3dPath, 0);
  if (!counts.empty()) text.append("\n").append(counts);
  // Unlike the counts, notes get no line break here and must bring their own.
  text.append(notes);
  return platform.messageBox(IconKind::Information, text, std::string(kCaption));
}

}  // namespace facetor
