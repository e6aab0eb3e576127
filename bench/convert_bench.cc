// convert_bench: times whole conversions of generated drawings through the library's
// convertDrawing: the survey, the materials, and two passes per color writing the document.
// The document goes through a sink that writes it to a file beside the drawing, so the time
// includes writing it to disk as the program does. No settings file is read: the conversions
// use the built-in options.
//
//   convert_bench [--size BYTES --colors C] [--spread] [--lf] [--modern] [--as-drawn]
//                 [--repeat N]
//
// Without --size and --colors it runs the three standard cases: 100 MB with 8 colors and 10 MB
// with 64 colors, and 100 MB with 16 colors in the layout of today's CAD programs. Each drawing
// is generated in a fresh temporary folder, converted once to warm the page cache and then N
// times (default 3), and removed at the end. The color survey alone (the first scan of every
// conversion, without its index of the faces) is timed on the same drawing, each survey right
// before a conversion so that both meet the same moments of a busy machine, and the
// conversion's time is given as a multiple of it.
//
// A drawing in the layout of today's CAD programs (--modern: handles, subclass markers, layer
// colors, a block inserted again and again) is read by the reader of any layout, once: its
// reading (all before the document is written) is timed on its own, and the whole conversion
// against the fixed reader's on the same faces, placed, in the fixed layout.
//
// With --as-drawn, each drawing is converted in the scene as drawn and in the classic scene in
// turn, and the scene as drawn's time is given as a multiple of the classic one's.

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
#include "run/conversion.h"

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
bool convertOnce(const std::string& drawing, const std::string& document,
                 facetor::Reader reader = facetor::Reader::FixedLayout,
                 facetor::Scene scene = facetor::Scene::Classic) {
  FileSink sink(document);
  facetor::ConversionOptions options;
  options.reader = reader;
  options.scene = scene;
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
  bool modern = false;
};

constexpr const char* kUsage =
    "usage: convert_bench [--size BYTES --colors C] [--spread] [--lf] [--modern] [--as-drawn]\n"
    "                     [--repeat N]\n"
    "  BYTES takes the suffixes k, M and G (powers of 1000)\n";

int usage(const char* problem) {
  std::fprintf(stderr, "convert_bench: %s\n%s", problem, kUsage);
  return 2;
}

// False, and said, when a case's folder could not be made.
bool madeFolder(const std::filesystem::path& folder) {
  if (folder.empty()) std::fprintf(stderr, "convert_bench: cannot make a folder for the drawing\n");
  return !folder.empty();
}

// The reading of the drawing by the reader of any layout: all that comes before the document.
bool readOnce(const std::string& drawing) {
  facetor::Conversion conversion;
  facetor::Result read = conversion.open(drawing, facetor::Reader::AnyLayout);
  if (!read) {
    std::fprintf(stderr, "convert_bench: %s\n", facetor::describe(read, drawing).c_str());
    return false;
  }
  conversion.prepareMaterials(1, {});
  return true;
}

facetor::tools::DrawingOptions drawingOptions(const Case& c, bool spread, bool crlf) {
  facetor::tools::DrawingOptions options;
  options.targetBytes = c.size;
  options.colors = c.colors;
  options.spreadColors = spread;
  options.crlf = crlf;
  return options;
}

bool runModernCase(const Case& c, bool spread, bool crlf, int repeat) {
  const facetor::bench::ScratchFolder scratch("convert_bench_");
  const std::filesystem::path& folder = scratch.path();
  if (!madeFolder(folder)) return false;
  const std::string drawing = (folder / "modern.dxf").string();
  const std::string twin = (folder / "twin.dxf").string();
  const facetor::tools::DrawingOptions options = drawingOptions(c, spread, crlf);
  std::FILE* file = std::fopen(drawing.c_str(), "wb");
  std::FILE* twinFile = std::fopen(twin.c_str(), "wb");
  facetor::tools::DrawingSummary summary{};
  if (file != nullptr && twinFile != nullptr) {
    summary = facetor::tools::writeModernDrawing(file, options, twinFile);
  }
  bool ok = summary.ok;
  if (file != nullptr) ok = std::fclose(file) == 0 && ok;
  if (twinFile != nullptr) ok = std::fclose(twinFile) == 0 && ok;
  std::error_code error;
  const auto input = static_cast<double>(std::filesystem::file_size(drawing, error));
  const auto twinInput = static_cast<double>(std::filesystem::file_size(twin, error));
  if (ok) {
    std::printf(
        "generated %s: %.1f MB, %llu faces with the block's placed, %d colors; "
        "fixed-layout twin %.1f MB\n",
        drawing.c_str(), input / 1e6, static_cast<unsigned long long>(summary.faces),
        summary.colors, twinInput / 1e6);
    bool done = false;
    facetor::bench::Timing reading = facetor::bench::timeRepeated(
        repeat, [&] { return readOnce(drawing); }, done);
    ok = done;
    const std::string document = (folder / "modern.x3d").string();
    facetor::bench::Timing any = facetor::bench::timeRepeated(
        repeat, [&] { return convertOnce(drawing, document, facetor::Reader::AnyLayout); }, done);
    ok = ok && done;
    const std::string twinDocument = (folder / "twin.x3d").string();
    facetor::bench::Timing fixed = facetor::bench::timeRepeated(
        repeat, [&] { return convertOnce(twin, twinDocument); }, done);
    ok = ok && done;
    std::printf(
        "modern layout, %d colors: reading min %.3f s (%.2f GB/s), median %.3f s; whole "
        "conversion min %.3f s, median %.3f s; the fixed reader on the same faces min %.3f s, "
        "median %.3f s; peak RSS %ld KiB%s\n",
        c.colors, reading.best, input / reading.best / 1e9, reading.median, any.best, any.median,
        fixed.best, fixed.median, facetor::bench::peakRssKiB(),
        ok ? "" : "  (a conversion FAILED)");
  }
  return ok;
}

// The scene as drawn against the classic scene on the same drawing, converted in turn.
bool runSceneCase(const Case& c, bool spread, bool crlf, int repeat) {
  const facetor::bench::ScratchFolder scratch("convert_bench_");
  const std::filesystem::path& folder = scratch.path();
  if (!madeFolder(folder)) return false;
  const std::string drawing = (folder / "drawing.dxf").string();
  const facetor::tools::DrawingOptions options = drawingOptions(c, spread, crlf);
  if (!facetor::bench::generateDrawing(drawing, options, "convert_bench", c.modern)) return false;
  const std::string document = (folder / "drawing.x3d").string();
  const facetor::Reader reader =
      c.modern ? facetor::Reader::AnyLayout : facetor::Reader::FixedLayout;
  bool classicOk = false;
  bool drawnOk = false;
  const auto [classic, drawn] = facetor::bench::timeInTurn(
      repeat, [&] { return convertOnce(drawing, document, reader); }, classicOk,
      [&] { return convertOnce(drawing, document, reader, facetor::Scene::AsDrawn); }, drawnOk);
  std::error_code error;
  std::printf(
      "%s, %d colors, %.1f MB in: the scene as drawn min %.3f s, median %.3f s; the classic "
      "scene min %.3f s, median %.3f s; %.2f x the classic (medians %.2f x)%s\n",
      c.modern ? "today's layout" : "fixed layout", c.colors,
      static_cast<double>(std::filesystem::file_size(drawing, error)) / 1e6, drawn.best,
      drawn.median, classic.best, classic.median, drawn.best / classic.best,
      drawn.median / classic.median, classicOk && drawnOk ? "" : "  (a conversion FAILED)");
  return classicOk && drawnOk;
}

bool runCase(const Case& c, bool spread, bool crlf, int repeat, bool asDrawn) {
  if (asDrawn) return runSceneCase(c, spread, crlf, repeat);
  if (c.modern) return runModernCase(c, spread, crlf, repeat);
  const facetor::bench::ScratchFolder scratch("convert_bench_");
  const std::filesystem::path& folder = scratch.path();
  if (!madeFolder(folder)) return false;
  const std::string drawing = (folder / "drawing.dxf").string();
  const facetor::tools::DrawingOptions options = drawingOptions(c, spread, crlf);
  bool ok = facetor::bench::generateDrawing(drawing, options, "convert_bench");

  if (ok) {
    const std::string document = (folder / "drawing.x3d").string();
    bool surveyed = false;
    bool converted = false;
    const auto [survey, timing] = facetor::bench::timeInTurn(
        repeat,
        [&] {
          facetor::DxfScanner scanner;
          return scanner.open(drawing) && static_cast<bool>(facetor::surveyColors(scanner));
        },
        surveyed, [&] { return convertOnce(drawing, document); }, converted);
    ok = converted && surveyed;
    std::error_code error;
    const auto input = std::filesystem::file_size(drawing, error);
    const auto output = std::filesystem::file_size(document, error);
    std::printf(
        "%d colors, %.1f MB in, %.1f MB out: min %.3f s, median %.3f s; survey alone min "
        "%.3f s, median %.3f s; %.1f x the survey (medians %.1f x); peak RSS %ld KiB%s\n",
        c.colors, static_cast<double>(input) / 1e6, static_cast<double>(output) / 1e6, timing.best,
        timing.median, survey.best, survey.median, timing.best / survey.best,
        timing.median / survey.median, facetor::bench::peakRssKiB(),
        ok ? "" : "  (the conversion FAILED)");
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Case> cases;
  std::uint64_t size = 0;
  std::uint64_t colors = 0;
  bool spread = false;
  bool crlf = true;
  bool modern = false;
  bool asDrawn = false;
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
    } else if (arg == "--modern") {
      modern = true;
    } else if (arg == "--as-drawn") {
      asDrawn = true;
    } else {
      return usage("unknown argument");
    }
  }
  if ((size == 0) != (colors == 0)) return usage("--size and --colors go together");
  if (size != 0) {
    cases.push_back({size, static_cast<std::int32_t>(colors), modern});
  } else if (modern) {
    cases = {{100'000'000, 16, true}};
  } else {
    cases = {{100'000'000, 8}, {10'000'000, 64}, {100'000'000, 16, true}};
  }

  bool ok = true;
  for (const Case& c : cases) ok = runCase(c, spread, crlf, repeat, asDrawn) && ok;
  return ok ? 0 : 1;
}
