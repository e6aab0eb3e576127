#include "x3d/document_file.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace facetor {
namespace {

// A document of many blocks ends where its text does, with its text, and takes no more of the
// disk than that: the room reserved for it ahead of the writes goes back beyond its end.
TEST(DocumentFile, LargeDocumentTakesExactlyItsText) {
  testing::TempDir folder;
  const std::string path = folder.file("large.x3d");
  std::string block(100'000, ' ');
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('a' + i % 26);
  constexpr int kBlocks = 95;  // some 9.1 MiB: beyond the first step of reserved room
  DocumentFile file;
  ASSERT_TRUE(file.open(path));
  for (int i = 0; i < kBlocks; ++i) ASSERT_TRUE(file.write(block.data(), block.size() - i % 3));
  ASSERT_TRUE(file.commit());

  std::string expected;
  for (int i = 0; i < kBlocks; ++i) expected.append(block, 0, block.size() - i % 3);
  EXPECT_EQ(testing::readFile(path), expected);
#ifndef _WIN32
  struct stat written {};
  ASSERT_EQ(::stat(path.c_str(), &written), 0);
  EXPECT_LT(static_cast<std::int64_t>(written.st_blocks) * 512,
            static_cast<std::int64_t>(expected.size()) + (std::int64_t{1} << 20));
#endif
}

}  // namespace
}  // namespace facetor
