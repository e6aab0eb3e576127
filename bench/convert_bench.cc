// convert_bench: times whole conversions of generated drawings through the library's
// convertDrawing: the survey, the materials, and two passes per color writing the document.
// The document goes through a sink that writes it to a file beside the drawing, so the time
// includes writing it to disk as the program does. No settings file is read: the conversions
// use the built-in options.
//
//   convert_bench [--size BYTES --colors C] [--spread] [--lf] [--repeat N]
//
// Without --size and --colors it runs the two standard cases: 100 MB with 8 colors and 10 MB
// with 64 colors. Each drawing is generated in a fresh folder under /tmp, converted once to
// warm the page cache and then N times (default 3), and removed at the end. The color survey
// alone (the first scan of every conversion, without its index of the faces) is timed on the
// same drawing in the same way, and the conversion's time is given as a multiple of it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bench_support.h"
#include "dxf/scanner.h"
#include "dxf/survey.h"
#include "facetor/facetor.h"

namespace {

using facetor::bench::parseNumber;

// A sink that writes the document to a file.
class FileSink : public facetor::ByteSink {
 public:
  explicit FileSink(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {}
  ~FileSink() override {
    if (file_ != nullptr) std::fclose(file_);
  }
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  bool write(const char* data, std::size_t size) override {
    return file_ != nullptr && std::fwrite(data, 1, size, file_) == size;
  }
  /// Closes the file; false when it never opened or did not take every byte.
  bool close() {
    if (file_ == nullptr) return false;
    bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed;
  }

 private:
  std::FILE* file_;
};

// One conversion of `drawing` into `document`; the failure, if any, is printed.
bool convertOnce(const std::string& drawing, const std::string& document) {
  FileSink sink(document);
  facetor::ConversionOptions options;
  facetor::ConversionResult result = facetor::convertDrawing(drawing, sink, options);
  if (!sink.close() && result) result.failure = facetor::Failure::WriteFailed;
  if (!result) {
    std::fprintf(stderr, "convert_bench: %s\n", facetor::describe(result, drawing).c_str());
  }
  return static_cast<bool>(result);
}

struct Case {
  std::uint64_t size;
  std::int32_t colors;
};

constexpr const char* kUsage =
    "usage: convert_bench [--size BYTES --colors C] [--spread] [--lf] [--repeat N]\n"
    "  BYTES takes the suffixes k, M and G (powers of 1000)\n";

int usage(const char* problem) {
  std::fprintf(stderr, "convert_bench: %s\n%s", problem, kUsage);
  return 2;
}

bool runCase(const Case& c, bool spread, bool crlf, int repeat) {
  char pattern[] = "/tmp/convert_bench_XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("convert_bench: mkdtemp");
    return false;
  }
  const std::filesystem::path folder = pattern;
  const std::string drawing = (folder / "drawing.dxf").string();
  facetor::tools::DrawingOptions options;
  options.targetBytes = c.size;
  options.colors = c.colors;
  options.spreadColors = spread;
  options.crlf = crlf;
  bool ok = facetor::bench::generateDrawing(drawing, options, "convert_bench");

  if (ok) {
    const std::string document = (folder / "drawing.x3d").string();
    bool surveyed = false;
    facetor::bench::Timing survey = facetor::bench::timeRepeated(
        repeat,
        [&] {
          facetor::DxfScanner scanner;
          return scanner.open(drawing) && static_cast<bool>(facetor::surveyColors(scanner));
        },
        surveyed);
    bool converted = false;
    facetor::bench::Timing timing = facetor::bench::timeRepeated(
        repeat, [&] { return convertOnce(drawing, document); }, converted);
    ok = converted && surveyed;
    std::error_code error;
    const auto input = std::filesystem::file_size(drawing, error);
    const auto output = std::filesystem::file_size(document, error);
    std::printf(
        "%d colors, %.1f MB in, %.1f MB out: min %.3f s, median %.3f s; survey alone min "
        "%.3f s, median %.3f s; %.1f x the survey (medians %.1f x); peak RSS %ld KiB%s\n",
        c.colors, static_cast<double>(input) / 1e6, static_cast<double>(output) / 1e6,
        timing.best, timing.median, survey.best, survey.median, timing.best / survey.best,
        timing.median / survey.median, facetor::bench::peakRssKiB(),
        ok ? "" : "  (the conversion FAILED)");
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Case> cases;
  std::uint64_t size = 0;
  std::uint64_t colors = 0;
  bool spread = false;
  bool crlf = true;
  int repeat = 3;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    std::uint64_t number = 0;
    bool hasValue = i + 1 < argc;
    if (arg == "--size") {
      if (!hasValue || !parseNumber(argv[++i], size) || size == 0) {
        return usage("--size needs a positive number of bytes");
      }
    } else if (arg == "--colors") {
      if (!hasValue || !parseNumber(argv[++i], colors) || colors < 1 || colors > 255) {
        return usage("--colors needs a number from 1 to 255");
      }
    } else if (arg == "--repeat") {
      if (!hasValue || !parseNumber(argv[++i], number) || number < 1 || number > 100) {
        return usage("--repeat needs a number from 1 to 100");
      }
      repeat = static_cast<int>(number);
    } else if (arg == "--spread") {
      spread = true;
    } else if (arg == "--lf") {
      crlf = false;
    } else {
      return usage("unknown argument");
    }
  }
  if ((size == 0) != (colors == 0)) return usage("--size and --colors go together");
  if (size != 0) {
    cases.push_back({size, static_cast<std::int32_t>(colors)});
  } else {
    cases = {{100'000'000, 8}, {10'000'000, 64}};
  }

  bool ok = true;
  for (const Case& c : cases) ok = runCase(c, spread, crlf, repeat) && ok;
  return ok ? 0 : 1;
}
