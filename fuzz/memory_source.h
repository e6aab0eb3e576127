#pragma once

#include <cstddef>
#include <string_view>

#include "dxf/byte_source.h"

namespace facetor::fuzzing {

/// The fuzz input itself as the bytes of a drawing or a settings file, read where libFuzzer
/// keeps it: no file is written, and every scan rereads the same bytes. The bytes must outlive
/// the source.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}

  std::size_t read(char* data, std::size_t size) override {
    std::size_t n = bytes_.copy(data, size, position_);
    position_ += n;
    return n;
  }
  void rewind() override { position_ = 0; }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

}  // namespace facetor::fuzzing
