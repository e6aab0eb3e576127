// Arbitrary bytes as a DXF drawing: the color survey, then two output scans per color found,
// as a conversion makes them; and the line reader with small blocks against a plain line
// splitter. The input is read in place through a source in memory.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "dxf/byte_source.h"
#include "dxf/face_index.h"
#include "dxf/line_reader.h"
#include "dxf/scanner.h"
#include "dxf/survey.h"
#include "scratch_dir.h"

namespace {

using facetor::DxfScanner;
using facetor::FaceRecord;
using facetor::Failure;
using facetor::LineReader;
using facetor::MemorySource;
using facetor::ScanResult;
using facetor::SurveyResult;

bool finite(const FaceRecord& face) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (!std::isfinite(face.x[i]) || !std::isfinite(face.y[i]) || !std::isfinite(face.z[i])) {
      return false;
    }
  }
  return true;
}

// What a failed survey must say: one of its own failures, the number that failure carries,
// and the line where it stopped.
void checkSurveyFailure(const SurveyResult& survey) {
  FACETOR_FUZZ_CHECK(survey.line > 0);
  FACETOR_FUZZ_CHECK(survey.colors.empty());
  switch (survey.failure) {
    case Failure::WrongColorCode:
      FACETOR_FUZZ_CHECK(survey.number != 62);
      break;
    case Failure::ColorAbove255:
      FACETOR_FUZZ_CHECK(survey.number > 255);
      break;
    case Failure::TooManyColors:
      FACETOR_FUZZ_CHECK(survey.number == static_cast<std::int32_t>(facetor::kMaxColors) + 1);
      break;
    case Failure::NotDxf:
      FACETOR_FUZZ_CHECK(survey.number == 0);
      break;
    default:  // a failure the survey does not report
      FACETOR_FUZZ_CHECK(false);
  }
}

// The survey and the output scans over `bytes`, as a conversion runs them.
void surveyAndScan(std::string_view bytes) {
  // One scanner for every input, as a fresh one per input costs more than the scans: its
  // reader's block is a large allocation, which the sanitizer maps and unmaps each time.
  // open() sets everything the survey reads.
  static DxfScanner dxf;
  dxf.open(std::make_unique<MemorySource>(bytes));
  const SurveyResult survey = facetor::surveyColors(dxf);
  FACETOR_FUZZ_CHECK(dxf.isOpen());
  if (!survey) {
    checkSurveyFailure(survey);
    dxf.close();
    return;
  }
  const std::vector<std::int32_t>& colors = survey.colors;
  FACETOR_FUZZ_CHECK(survey.failure == Failure::None);
  FACETOR_FUZZ_CHECK(!colors.empty() && colors.size() <= facetor::kMaxColors);
  // Ascending and distinct.
  FACETOR_FUZZ_CHECK(std::adjacent_find(colors.begin(), colors.end(),
                                        [](std::int32_t a, std::int32_t b) { return a >= b; }) ==
                     colors.end());
  FACETOR_FUZZ_CHECK(colors.back() <= 255);

  for (std::int32_t color : colors) {
    // Two scans per color, as the index pass and the point pass make them.
    std::int64_t counts[2] = {0, 0};
    ScanResult results[2] = {};
    std::int32_t endLines[2] = {0, 0};
    for (int pass = 0; pass < 2; ++pass) {
      dxf.restart();
      FaceRecord record;
      results[pass] = dxf.scanColor(color, record, [&](const FaceRecord& face) {
        FACETOR_FUZZ_CHECK(face.color == color);
        FACETOR_FUZZ_CHECK(finite(face));
        ++counts[pass];
      });
      endLines[pass] = dxf.lineNo();
      FACETOR_FUZZ_CHECK(endLines[pass] >= 1);
    }
    // The drawing does not change between passes, so both see the same faces.
    FACETOR_FUZZ_CHECK(results[0] == results[1]);
    FACETOR_FUZZ_CHECK(counts[0] == counts[1]);
    FACETOR_FUZZ_CHECK(endLines[0] == endLines[1]);
  }
  dxf.close();  // the source points into this input
}

// The survey with an index in one piece, and in parts: in two split from the middle, also with
// the back of the later part taken over from three quarters, and in four from a quarter, the
// middle and three quarters: the same finding, index and corners kept.
void surveyInParts(std::string_view bytes) {
  struct Finding {
    SurveyResult result;
    bool usable = false;
    bool keepsCorners = false;
    std::int64_t faces = 0;
  };
  auto survey = [&](const std::vector<std::int64_t>& splitsFrom, std::int64_t takeOverFrom) {
    DxfScanner dxf;
    dxf.open(std::make_unique<MemorySource>(bytes));
    facetor::FaceIndex index(std::size_t{1} << 16);
    Finding finding;
    finding.result = splitsFrom.empty()
                         ? facetor::surveyColors(dxf, &index)
                         : facetor::surveyColorsInParts(dxf, &index, splitsFrom, takeOverFrom);
    finding.usable = index.usable();
    finding.keepsCorners = index.keepsCorners();
    index.forEach([&](std::size_t, std::int64_t, std::int32_t) {
      ++finding.faces;
      return true;
    });
    return finding;
  };
  const Finding alone = survey({}, -1);
  const auto half = static_cast<std::int64_t>(bytes.size() / 2);
  const std::pair<std::vector<std::int64_t>, std::int64_t> splits[] = {
      {{half}, -1}, {{half}, half + half / 2}, {{half / 2, half, half + half / 2}, -1}};
  for (const auto& [splitsFrom, takeOverFrom] : splits) {
    const Finding parts = survey(splitsFrom, takeOverFrom);
    FACETOR_FUZZ_CHECK(parts.result.failure == alone.result.failure &&
                       parts.result.number == alone.result.number &&
                       parts.result.line == alone.result.line);
    FACETOR_FUZZ_CHECK(parts.result.colors == alone.result.colors);
    FACETOR_FUZZ_CHECK(parts.usable == alone.usable && parts.faces == alone.faces);
    FACETOR_FUZZ_CHECK(parts.keepsCorners == alone.keepsCorners);
  }
}

// The lines of `bytes` as a reader must deliver them: split at LF, one CR before it dropped,
// `maxKept` characters kept; a last line without LF counts when it has any character.
std::vector<std::string_view> expectedLines(std::string_view bytes, std::size_t maxKept) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line.substr(0, std::min(line.size(), maxKept)));
  }
  return lines;
}

// Block sizes small enough that fuzz inputs cross blocks, chunks and both read paths.
void readLinesInSmallBlocks(std::string_view bytes, unsigned selector) {
  static constexpr std::size_t kBlockSizes[] = {1, 2, 3, 17, 63, 64, 65, 130};
  static constexpr std::size_t kKept[] = {0, 1, 4, 255, LineReader::kWholeLines};
  const std::size_t blockSize = kBlockSizes[selector % std::size(kBlockSizes)];
  const std::size_t maxKept = kKept[(selector / std::size(kBlockSizes)) % std::size(kKept)];
  const std::vector<std::string_view> expected = expectedLines(bytes, maxKept);

  LineReader reader(maxKept, blockSize);
  reader.attach(std::make_unique<MemorySource>(bytes));
  for (int round = 0; round < 2; ++round) {  // the second round after restart()
    for (std::size_t i = 0; i < expected.size(); ++i) {
      FACETOR_FUZZ_CHECK(reader.readLine());
      FACETOR_FUZZ_CHECK(reader.line() == expected[i]);
      FACETOR_FUZZ_CHECK(reader.lineNo() == static_cast<std::int32_t>(i + 1));
    }
    const std::string_view last = expected.empty() ? std::string_view() : expected.back();
    FACETOR_FUZZ_CHECK(!reader.readLine());
    FACETOR_FUZZ_CHECK(reader.atFileEnd());
    FACETOR_FUZZ_CHECK(reader.line() == last);  // a read that delivers nothing keeps the line
    reader.restart();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  surveyAndScan(bytes);
  surveyInParts(bytes);
  readLinesInSmallBlocks(bytes, size == 0 ? 0u : data[size - 1]);
  return 0;
}
