/*
 * Scans one window of a drawing, line by line, for a code 0 line followed by an accepted name, and
 * gives the byte where that code line starts.
 */
#include "dxf/split_point.h"

#include <cstddef>
#include <memory>

namespace facetor {

std::int64_t splitPoint(ByteSource& source, std::int64_t from,
                        bool (*isEntity)(std::string_view name)) {
  constexpr std::size_t kWindow = 64 * 1024;
  if (!source.seek(from)) return -1;
  std::unique_ptr<char[]> window(new char[kWindow]);
  const std::string_view text(window.get(), source.read(window.get(), kWindow));
  auto lineAt = [&](std::size_t start, std::size_t end) {
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  };
  // The first newline only ends the line `from` falls in. Every later line is tried as a code,
  // since the window may open on either half of a pair.
  for (std::size_t lineEnd = text.find('\n'); lineEnd != std::string_view::npos;) {
    const std::size_t start = lineEnd + 1;
    lineEnd = text.find('\n', start);
    if (lineEnd == std::string_view::npos) break;
    const std::size_t nameEnd = text.find('\n', lineEnd + 1);
    // A name cut off by the window's end is never judged.
    if (nameEnd == std::string_view::npos) break;
    std::string_view code = lineAt(start, lineEnd);
    while (!code.empty() && code.front() == ' ') code.remove_prefix(1);
    if (code == "0" && isEntity(lineAt(lineEnd + 1, nameEnd))) {
      return from + static_cast<std::int64_t>(start);
    }
  }
  return -1;
}

}  // namespace facetor
