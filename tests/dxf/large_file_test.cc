// Drawings beyond 4 GiB open and convert in every build, also where `long` and the system's
// default file offsets are 32 bits wide.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

#include "documents.h"
#include "fake_platform.h"
#include "platform/platform.h"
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

}  // namespace
}  // namespace facetor
