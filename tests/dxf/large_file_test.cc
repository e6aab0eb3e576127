// Drawings beyond 4 GiB open and convert in every build, also where `long` and the system's
// default file offsets are 32 bits wide.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <array>
#include <cstdio>
#include <vector>
#include <ctime>
#include <filesystem>
#include <string>

#include "documents.h"
#include "fake_platform.h"
#include "platform/platform.h"
#include "dxf/face_index.h"
#include "dxf/scanner.h"
#include "dxf_writer.h"
#include "run/run_conversion.h"
#include "temp_dir.h"

namespace facetor {
namespace {

using testing::CurrentDir;
using testing::FakePlatform;
using testing::keepDocument;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// The whole project is built with the same definitions: a document written past 2 GiB (which no
// test writes) needs 64-bit file offsets as much as the drawing below, and the export time
// needs a clock beyond 2038.
static_assert(sizeof(off_t) == 8, "file offsets are 64-bit in every POSIX build");
static_assert(sizeof(std::time_t) == 8, "times are 64-bit in every POSIX build");

// A drawing ends at its EOF pair, so a drawing followed by a hole the file system does not
// store is a file beyond 4 GiB that costs no disk space and is read only up to that pair. The
// older document it replaces is grown the same way.
TEST(LargeFiles, DrawingBeyond4GiBConvertsLikeItsFirstBytes) {
  TempDir dir;
  const std::string drawing = dir.file("plate.dxf");
  writeFile(drawing, readFile(FACETOR_EXAMPLES "/plate.dxf"));
  CurrentDir inside(dir.path());

  auto convert = [&] {
    FakePlatform platform;
    platform.modulePath = dir.file("facetor.exe");
    const int status = runConversion(platform, drawing);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(platform.boxes.size(), 1u);
    if (!platform.boxes.empty()) {
      EXPECT_EQ(platform.boxes[0].icon, IconKind::Information) << platform.boxes[0].text;
    }
    return status == 0 ? readFile(dir.file("plate.x3d")) : std::string();
  };
  const std::string small = convert();

  const std::uintmax_t size = (std::uintmax_t{1} << 32) + (std::uintmax_t{1} << 20);
  for (const std::string& file : {drawing, dir.file("plate.x3d")}) {
    std::error_code error;
    std::filesystem::resize_file(file, size, error);
    if (error) GTEST_SKIP() << "this file system cannot hold a sparse file of 4 GiB";
    ASSERT_EQ(std::filesystem::file_size(file), size);
  }

  EXPECT_EQ(convert(), small);
  keepDocument(dir.file("plate.x3d"));
}

// The passes read faces again through the survey's index of where they lie, which keeps 64-bit
// positions in every build: a face beyond 4 GiB is reached by seeking to it. (A survey that
// reaches it would read the 4 GiB before it, which takes the file system seconds even for a
// hole.)
TEST(LargeFiles, FaceBeyond4GiBIsReachedThroughItsPosition) {
  const std::int64_t far = (std::int64_t{1} << 32) + (std::int64_t{1} << 20) + 3;
  FaceIndex index;
  index.add(1, 100, 30);
  index.add(0, far, 65);
  index.add(1, 2 * far, 100);
  std::vector<std::int64_t> positions;
  index.forEach([&](std::size_t, std::int64_t position, std::int32_t) {
    positions.push_back(position);
    return true;
  });
  EXPECT_EQ(positions, (std::vector<std::int64_t>{100, far, 2 * far}));

  TempDir dir;
  const std::string path = dir.file("far.dxf");
  tools::DxfWriter before(false);
  before.begin().face(1, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 3}, {0, 1, 3}}});
  // The far face's corners start after its first six lines.
  tools::DxfWriter header(false);
  header.pair("0", "3DFACE").pair("8", "0").pair("62", "2");
  tools::DxfWriter after(false);
  after.face(2, {{{5, 5, 5}, {6, 5, 5}, {6, 6, 7}, {6, 6, 8}}}).end();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  bool written = std::fwrite(before.text().data(), 1, before.text().size(), file) ==
                     before.text().size() &&
                 fseeko(file, static_cast<off_t>(far), SEEK_SET) == 0 &&
                 std::fwrite(after.text().data(), 1, after.text().size(), file) ==
                     after.text().size();
  if (std::fclose(file) != 0 || !written) GTEST_SKIP() << "no sparse file of 4 GiB here";

  DxfScanner dxf;
  ASSERT_TRUE(dxf.open(path));
  // Read from the start first, so that the seek leaves a block that is in use.
  EXPECT_EQ(dxf.nextEntity(), EntityScan::OtherEntity);
  const auto corners = far + static_cast<std::int64_t>(header.text().size());
  ASSERT_TRUE(dxf.seekCorners(corners, 1'000'000));
  EXPECT_EQ(dxf.position(), corners);
  FaceRecord face;
  ASSERT_TRUE(dxf.readCorners(face));
  EXPECT_EQ(dxf.lineNo(), 1'000'024);
  EXPECT_EQ(face.x, (std::array<float, 4>{5, 6, 6, 6}));
  EXPECT_EQ(face.z, (std::array<float, 4>{5, 5, 7, 8}));
}

}  // namespace
}  // namespace facetor
