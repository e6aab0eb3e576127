#include "x3d/output_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "facetor/facetor.h"

namespace facetor {
namespace {

// A sink that keeps the blocks it is given, and refuses every one from `refuseFrom` on.
class BlockSink : public ByteSink {
 public:
  explicit BlockSink(std::size_t refuseFrom = static_cast<std::size_t>(-1))
      : refuseFrom_(refuseFrom) {}
  bool write(const char* data, std::size_t size) override {
    if (blocks.size() >= refuseFrom_) return false;
    blocks.emplace_back(data, size);
    return true;
  }
  std::string text() const {
    std::string all;
    for (const std::string& block : blocks) all += block;
    return all;
  }
  std::vector<std::string> blocks;

 private:
  std::size_t refuseFrom_;
};

// Short texts, reserved room and texts longer than a quarter of the buffer, which pass it by,
// reach the sink in the order they were written.
TEST(OutputBuffer, LongAndShortTextsKeepTheirOrder) {
  const std::string longText(OutputBuffer::kBufferBytes / 2 + 3, 'L');
  const std::string longerText(OutputBuffer::kBufferBytes * 2 + 1, 'M');
  BlockSink sink;
  OutputBuffer out(sink);
  std::string expected;
  auto write = [&](const std::string& text) {
    out.write(text);
    expected += text;
  };
  write("head ");
  write(longText);
  char* room = out.reserve(4);
  std::memcpy(room, "room", 4);
  out.commit(room + 4);
  expected += "room";
  write(longerText);
  write(longText);
  write(" tail");
  ASSERT_TRUE(out.finish());
  EXPECT_EQ(sink.text(), expected);
}

// Once the sink refuses a block, nothing more reaches it, and the failure is told at the end.
TEST(OutputBuffer, NothingFollowsARefusedBlock) {
  const std::string longText(OutputBuffer::kBufferBytes / 2, 'L');
  for (std::size_t refuseFrom : {0, 1, 2}) {
    SCOPED_TRACE(refuseFrom);
    BlockSink sink(refuseFrom);
    OutputBuffer out(sink);
    out.write("head ");
    out.write(longText);
    out.write("middle");
    out.write(longText);
    EXPECT_FALSE(out.finish());
    EXPECT_EQ(sink.blocks.size(), refuseFrom);
    EXPECT_TRUE(out.failed());
  }
}

}  // namespace
}  // namespace facetor
