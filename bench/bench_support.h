// What the benchmarks share: option parsing, timing, memory and drawings.

#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// psapi.h needs the types of windows.h.
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "dxf_writer.h"

namespace facetor::bench {

using Clock = std::chrono::steady_clock;

/// A count with an optional suffix k, M or G (powers of 1000).
inline bool parseNumber(std::string_view text, std::uint64_t& out) {
  std::uint64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || ptr == text.data()) return false;
  std::string_view rest(ptr, static_cast<std::size_t>(text.data() + text.size() - ptr));
  std::uint64_t factor = 1;
  if (rest == "k" || rest == "K") {
    factor = 1'000;
  } else if (rest == "M") {
    factor = 1'000'000;
  } else if (rest == "G") {
    factor = 1'000'000'000;
  } else if (!rest.empty()) {
    return false;
  }
  if (value > UINT64_MAX / factor) return false;
  out = value * factor;
  return true;
}

/// The peak memory of this process in KiB: the peak resident set, on Windows the peak working
/// set.
inline long peakRssKiB() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return static_cast<long>(counters.PeakWorkingSetSize / 1024);
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // KiB on Linux
#endif
}

/// A new empty folder in the system's temporary folder, named `prefix` and a number, removed
/// with its content when the object goes; its path is empty when no folder could be made.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view prefix) {
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error) return;
    auto number = static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::filesystem::path folder = temp / (std::string(prefix) + std::to_string(number));
      if (std::filesystem::create_directory(folder, error)) {
        path_ = std::move(folder);
        return;
      }
      number = number * 6364136223846793005u + 1442695040888963407u;
    }
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// Best and median of a set of timings.
struct Timing {
  double best = 0;
  double median = 0;
};

/// Runs `pass` once to warm up and then `repeat` times; returns the timings and leaves the last
/// result of the pass in `result`.
template <class Pass, class Result>
Timing timeRepeated(int repeat, Pass&& pass, Result& result) {
  result = pass();
  std::vector<double> seconds;
  for (int i = 0; i < repeat; ++i) {
    auto start = Clock::now();
    result = pass();
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  return {seconds.front(), seconds[seconds.size() / 2]};
}

/// Times two passes taken in turn, so that both meet the same moments of a busy machine: each
/// runs once to warm up and then `repeat` times, one after the other. Leaves the last result of
/// each pass in its result.
template <class PassA, class ResultA, class PassB, class ResultB>
std::pair<Timing, Timing> timeInTurn(int repeat, PassA&& passA, ResultA& resultA, PassB&& passB,
                                     ResultB& resultB) {
  resultA = passA();
  resultB = passB();
  std::vector<double> secondsA;
  std::vector<double> secondsB;
  for (int i = 0; i < repeat; ++i) {
    auto start = Clock::now();
    resultA = passA();
    auto between = Clock::now();
    resultB = passB();
    secondsA.push_back(std::chrono::duration<double>(between - start).count());
    secondsB.push_back(std::chrono::duration<double>(Clock::now() - between).count());
  }
  auto timing = [](std::vector<double>& seconds) {
    std::sort(seconds.begin(), seconds.end());
    return Timing{seconds.front(), seconds[seconds.size() / 2]};
  };
  return {timing(secondsA), timing(secondsB)};
}

/// Writes a generated drawing to `path`, in the layout of today's CAD programs with `modern`;
/// prints what was written. False when it failed.
inline bool generateDrawing(const std::string& path, const tools::DrawingOptions& options,
                            const char* program, bool modern = false) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  auto start = Clock::now();
  tools::DrawingSummary summary{};
  if (file != nullptr) {
    summary =
        modern ? tools::writeModernDrawing(file, options) : tools::writeDrawing(file, options);
  }
  bool ok = file != nullptr && summary.ok && std::fclose(file) == 0;
  if (!ok) {
    std::fprintf(stderr, "%s: cannot write %s\n", program, path.c_str());
    std::remove(path.c_str());
    return false;
  }
  std::printf("generated %s: %llu bytes, %llu faces, %d colors, %s line ends, %.2f s\n",
              path.c_str(), static_cast<unsigned long long>(summary.bytes),
              static_cast<unsigned long long>(summary.faces), summary.colors,
              options.crlf ? "CR LF" : "LF",
              std::chrono::duration<double>(Clock::now() - start).count());
  return true;
}

}  // namespace facetor::bench
