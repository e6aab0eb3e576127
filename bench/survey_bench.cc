// survey_bench: times the color survey on a large drawing, with the passes under it (reading
// the file, splitting it into lines, one output pass) to show where the time goes.
//
//   survey_bench [--size BYTES] [--colors C] [--lf] [--repeat N] [DRAWING.dxf]
//
// Without a drawing one of about BYTES (default 100M) is generated in a temporary folder and
// deleted at the end. Every pass runs once to warm the page cache and then N times (default 5).

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "dxf/line_reader.h"
#include "dxf/scanner.h"
#include "dxf/survey.h"
#include "facetor/facetor.h"

namespace {

using facetor::bench::Clock;
using facetor::bench::parseNumber;
using facetor::bench::peakRssKiB;

// The size, colors and line ends only shape a generated drawing: when a path is given they are
// still parsed and checked, but nothing reads them. The repeat count applies either way.
struct Options {
  std::uint64_t size = 100'000'000;
  std::int32_t colors = 8;
  bool crlf = true;
  int repeat = 5;
  std::string path;  // empty: generate one
};

constexpr const char* kUsage =
    "usage: survey_bench [--size BYTES] [--colors C] [--lf] [--repeat N] "
    "[DRAWING.dxf]\n"
    "  BYTES takes the suffixes k, M and G (powers of 1000); default 100M\n";

int usage(const char* problem) {
  std::fprintf(stderr, "survey_bench: %s\n%s", problem, kUsage);
  return 2;
}

/// Runs `pass` once to warm up and then `repeat` times; prints min and median with the
/// throughput, and returns the last result of the pass.
template <class Pass>
auto timePass(const char* name, int repeat, std::uint64_t bytes, Pass&& pass) {
  // The value-initialized result gives timeRepeated something to assign to, so a pass must return
  // a type that can be default-constructed and assigned.
  decltype(pass()) result{};
  facetor::bench::Timing timing = facetor::bench::timeRepeated(repeat, pass, result);
  // Throughput is the drawing's size over the time, in units of 10^9 bytes: 100,000,000 bytes in
  // 0.05 s print as 2.00 GB/s. The same size is used for every pass, so the rates compare
  // directly.
  std::printf("%-22s min %8.2f ms  median %8.2f ms  %6.2f GB/s (median %.2f GB/s)\n", name,
              timing.best * 1e3, timing.median * 1e3,
              static_cast<double>(bytes) / timing.best / 1e9,
              static_cast<double>(bytes) / timing.median / 1e9);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    std::uint64_t number = 0;
    bool hasValue = i + 1 < argc;
    if (arg == "--size") {
      // The test of hasValue comes first and short-circuits, so ++i never steps past the last
      // argument. A successful parse has already consumed the value, and the loop goes on with the
      // argument after it.
      if (!hasValue || !parseNumber(argv[++i], number) || number == 0) {
        return usage("--size needs a positive number of bytes");
      }
      options.size = number;
    } else if (arg == "--colors") {
      // The range is checked on the 64-bit number, before the cast: 4294967297 would otherwise
      // narrow to 1 and pass as a valid color count.
      if (!hasValue || !parseNumber(argv[++i], number) || number < 1 || number > 255) {
        return usage("--colors needs a number from 1 to 255");
      }
      options.colors = static_cast<std::int32_t>(number);
    } else if (arg == "--repeat") {
      // At least one repeat is required because timeRepeated takes the front of its list of
      // timings, and the warm-up run adds none to it.
      if (!hasValue || !parseNumber(argv[++i], number) || number < 1 || number > 1000) {
        return usage("--repeat needs a number from 1 to 1000");
      }
      options.repeat = static_cast<int>(number);
    } else if (arg == "--lf") {
      options.crlf = false;
    } else if (arg.starts_with("-")) {
      return usage("unknown option");
    } else if (options.path.empty()) {
      options.path = arg;
    } else {
      return usage("more than one drawing");
    }
  }

  bool generated = options.path.empty();
  // Declared outside the block below so that the folder lives until main returns, early returns
  // included; its destructor then deletes the generated drawing. With a drawing from the command
  // line it stays empty and nothing is deleted.
  std::optional<facetor::bench::ScratchFolder> scratch;
  if (generated) {
    scratch.emplace("survey_bench_");
    if (scratch->path().empty()) {
      std::fprintf(stderr, "survey_bench: cannot make a folder for the drawing\n");
      return 1;
    }
    options.path = (scratch->path() / "drawing.dxf").string();
    facetor::tools::DrawingOptions drawing;
    drawing.targetBytes = options.size;
    drawing.colors = options.colors;
    drawing.crlf = options.crlf;
    if (!facetor::bench::generateDrawing(options.path, drawing, "survey_bench")) return 1;
  }

  std::error_code error;
  std::uint64_t bytes = std::filesystem::file_size(options.path, error);
  if (error) {
    std::fprintf(stderr, "survey_bench: cannot read %s\n", options.path.c_str());
    return 1;
  }
  std::printf("drawing %s: %llu bytes, %d repeats after one warm-up\n", options.path.c_str(),
              static_cast<unsigned long long>(bytes), options.repeat);
  // The peak never falls during the process, so it already includes generating the drawing. The
  // figure printed at the end exceeds this one only if a pass needed more than that.
  long rssBefore = peakRssKiB();

  // The floor: the bytes alone, through the same block size as the line reader.
  timePass("read blocks", options.repeat, bytes, [&] {
    std::FILE* file = std::fopen(options.path.c_str(), "rb");
    std::uint64_t total = 0;
    if (file == nullptr) return total;
    std::unique_ptr<char[]> block(new char[facetor::LineReader::kDefaultBlockSize]);
    while (std::size_t got =
               std::fread(block.get(), 1, facetor::LineReader::kDefaultBlockSize, file)) {
      total += got;
    }
    std::fclose(file);
    return total;
  });

  std::int32_t lines = timePass("lines (LineReader)", options.repeat, bytes, [&] {
    facetor::LineReader reader(facetor::DxfScanner::kLineChars);
    reader.open(options.path);
    std::uint64_t characters = 0;
    while (!reader.atFileEnd()) {
      reader.readLine();
      // Using the length of each line, and testing the sum after the loop, keeps the result of the
      // splitting in use.
      characters += reader.line().size();
    }
    if (characters == 0) std::puts("no characters");
    return reader.lineNo();
  });

  // The pass returns only the colors, so its outcome leaves through this captured variable. Each
  // run overwrites it, and the check after the passes sees the last one.
  facetor::Result surveyed;
  std::vector<std::int32_t> colors = timePass("survey (surveyColors)", options.repeat, bytes, [&] {
    facetor::DxfScanner scanner;
    if (!scanner.open(options.path)) {
      surveyed = {facetor::Failure::CantOpenDxf, 0, 0};
      return std::vector<std::int32_t>{};
    }
    facetor::SurveyResult survey = facetor::surveyColors(scanner);
    surveyed = survey;
    // A member of a local object is not moved implicitly on return; without std::move the list
    // would be copied within the timed pass.
    return std::move(survey.colors);
  });
  // A drawing that cannot be opened gives an empty list, so this check must come before
  // colors.front().
  if (!surveyed) {
    std::fprintf(stderr, "survey_bench: %s\n", facetor::describe(surveyed, options.path).c_str());
    return 1;
  }

  std::int32_t color = colors.front();
  // The longest name fits: 10 characters before the number, at most 11 for a 32-bit value with its
  // sign, the closing parenthesis and the terminator make 23.
  char passName[40];
  std::snprintf(passName, sizeof passName, "scanColor(%d)", color);
  // The callback only counts, so the time covers opening and scanning but no writing. A scan that
  // stops for another reason than reaching its end yields -1, which is then printed in place of
  // the face count.
  std::int64_t faces = timePass(passName, options.repeat, bytes, [&] {
    facetor::DxfScanner scanner;
    scanner.open(options.path);
    std::int64_t count = 0;
    facetor::FaceRecord face;
    facetor::ScanResult result =
        scanner.scanColor(color, face, [&](const facetor::FaceRecord&) { ++count; });
    return result == facetor::ScanResult::Ended ? count : -1;
  });

  std::printf("lines %d, colors %zu:", lines, colors.size());
  for (std::int32_t c : colors) std::printf(" %d", c);
  std::printf("\nfaces of color %d: %lld\n", color, static_cast<long long>(faces));
  std::printf("peak RSS %ld KiB (%ld KiB before the passes)\n", peakRssKiB(), rssBefore);

  return 0;
}
