// dxfgen: writes a DXF drawing of 3DFACEs in the layout facetor reads, for tests and timing.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

#include "dxf_writer.h"

namespace {

// The defaults named here repeat the initial values in DrawingOptions; change both together.
constexpr const char* kUsage =
    "usage: dxfgen [--faces N | --size BYTES] [--colors C] [--spread] [--lf] [--seed S] "
    "OUTPUT.dxf\n"
    "  --faces N     write N faces (default 1000)\n"
    "  --size BYTES  write faces until the file is about BYTES long; the suffixes k, M and G\n"
    "                multiply by 1000, 1000000 and 1000000000 (100M is 100000000 bytes)\n"
    "  --colors C    the faces take C colors in turn, 1 to C (1 to 255, default 8)\n"
    "  --spread      spread the C colors over 1 to 255 instead\n"
    "  --lf          end lines with LF instead of CR LF\n"
    "  --seed S      the seed of the coordinates (default 1)\n"
    "  --modern      the layout of today's CAD programs: handles, owners, subclass markers,\n"
    "                layer colors from a LAYER table, and a block inserted again and again\n"
    "                (N counts the faces with the block's placed; read with --layout=any)\n"
    "  --fixed-twin F  with --modern: also write the same faces, placed, in the fixed layout\n";

// Returns the exit code 2 so that main can report and leave in one statement. An empty problem
// prints the help text alone.
int usage(std::string_view problem) {
  if (!problem.empty()) {
    std::fprintf(stderr, "dxfgen: %.*s\n", static_cast<int>(problem.size()), problem.data());
  }
  std::fputs(kUsage, stderr);
  return 2;
}

// A whole unsigned number, with an optional suffix k, M or G when `suffixes` is set.
bool parseCount(std::string_view text, bool suffixes, std::uint64_t& out) {
  std::uint64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Reading into an unsigned type refuses a minus sign, and a number beyond 64 bits sets ec.
  if (ec != std::errc{} || ptr == text.data()) return false;
  std::string_view rest(ptr, static_cast<std::size_t>(text.data() + text.size() - ptr));
  std::uint64_t factor = 1;
  // For "100M" the value is 100 and the rest "M", giving 100000000. A longer rest such as "kB"
  // falls through to the refusal below, as does any rest when suffixes are off.
  if (suffixes && rest.size() == 1) {
    switch (rest[0]) {
      case 'k':
      case 'K':
        factor = 1'000;
        break;
      case 'M':
        factor = 1'000'000;
        break;
      case 'G':
        factor = 1'000'000'000;
        break;
      default:
        return false;
    }
  } else if (!rest.empty()) {
    return false;
  }
  // Dividing first keeps the test itself from overflowing: with G, 18446744073 passes and
  // 18446744074 is refused. The caller's variable is set only on success.
  if (value > UINT64_MAX / factor) return false;
  out = value * factor;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  facetor::tools::DrawingOptions options;
  bool facesGiven = false;
  std::string output;
  bool modern = false;
  std::string twinPath;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Takes the next argument as the option's value and moves i past it, so the loop does not read
    // it again as an option or file name.
    auto value = [&](std::uint64_t& out, bool suffixes) {
      if (i + 1 == argc) return false;
      return parseCount(argv[++i], suffixes, out);
    };
    if (arg == "--faces") {
      if (!value(options.faces, false)) return usage("--faces needs a whole number");
      // Kept apart because options.faces starts at 1000, so its value cannot tell whether the
      // option was given.
      facesGiven = true;
    } else if (arg == "--size") {
      // Zero is refused because a targetBytes of 0 tells the writers to count faces instead.
      if (!value(options.targetBytes, true) || options.targetBytes == 0) {
        return usage("--size needs a positive number of bytes");
      }
    } else if (arg == "--colors") {
      std::uint64_t colors = 0;
      // The range is checked on the 64-bit value, before the cast below narrows it.
      if (!value(colors, false) || colors < 1 || colors > 255) {
        return usage("--colors needs a number from 1 to 255");
      }
      options.colors = static_cast<std::int32_t>(colors);
    } else if (arg == "--spread") {
      options.spreadColors = true;
    } else if (arg == "--lf") {
      options.crlf = false;
    } else if (arg == "--modern") {
      modern = true;
    } else if (arg == "--fixed-twin") {
      if (i + 1 == argc) return usage("--fixed-twin needs a file");
      twinPath = argv[++i];
    } else if (arg == "--seed") {
      if (!value(options.seed, false)) return usage("--seed needs a whole number");
    } else if (arg == "-h" || arg == "--help") {
      usage("");
      // Asking for help is no error, so the 2 from usage is dropped.
      return 0;
    } else if (arg.starts_with("-") && arg != "-") {
      return usage("unknown option " + std::string(arg));
    } else if (output.empty()) {
      output = arg;
    } else {
      return usage("more than one output file");
    }
  }
  if (output.empty()) return usage("no output file");
  if (facesGiven && options.targetBytes != 0) return usage("--faces and --size exclude each other");

  // Binary mode keeps the line ends exactly as the writer chose them on every platform.
  std::FILE* file = output == "-" ? stdout : std::fopen(output.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "dxfgen: cannot write %s\n", output.c_str());
    return 1;
  }
  if (!twinPath.empty() && !modern) return usage("--fixed-twin goes with --modern");
  std::FILE* twin = twinPath.empty() ? nullptr : std::fopen(twinPath.c_str(), "wb");
  if (!twinPath.empty() && twin == nullptr) {
    std::fprintf(stderr, "dxfgen: cannot write %s\n", twinPath.c_str());
    return 1;
  }
  // With --modern the count may pass N, since an INSERT adds eight faces at once: for --faces 10,
  // seven single faces and one INSERT make 15.
  facetor::tools::DrawingSummary summary =
      modern ? facetor::tools::writeModernDrawing(file, options, twin)
             : facetor::tools::writeDrawing(file, options);
  // Bytes still buffered by stdio can fail here, for example on a full disk. For standard output,
  // which is not closed below, this is the last check.
  bool ok = summary.ok && std::fflush(file) == 0;
  // fclose stands on the left of && so that the file is closed even after an earlier failure.
  if (twin != nullptr) ok = std::fclose(twin) == 0 && ok;
  if (file != stdout) ok = std::fclose(file) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "dxfgen: writing %s failed\n", output.c_str());
    return 1;
  }
  // When the drawing itself goes to standard output, the summary goes to stderr so that it does
  // not end up inside the DXF. The byte count leaves out the twin file.
  std::fprintf(file == stdout ? stderr : stdout,
               "dxfgen: %llu faces, %d colors, %llu bytes, %s line ends -> %s\n",
               static_cast<unsigned long long>(summary.faces), summary.colors,
               static_cast<unsigned long long>(summary.bytes), options.crlf ? "CR LF" : "LF",
               output.c_str());
  return 0;
}
