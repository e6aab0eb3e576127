#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace facetor {

/// Where the lines of a drawing or a settings file come from: read from the start, block by
/// block, and from the start again for every scan.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Up to `size` bytes from the current position; fewer only at the end or on a read error.
  virtual std::size_t read(char* data, std::size_t size) = 0;
  /// Back to the first byte.
  virtual void rewind() = 0;
};

/// A file open for reading in binary mode.
class FileSource : public ByteSource {
 public:
  /// Takes ownership of `file`.
  explicit FileSource(std::FILE* file) : file_(file) {}
  ~FileSource() override { std::fclose(file_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  /// Opens `path`; null when it cannot be opened.
  static std::unique_ptr<FileSource> open(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    return file == nullptr ? nullptr : std::make_unique<FileSource>(file);
  }

  std::size_t read(char* data, std::size_t size) override {
    return std::fread(data, 1, size, file_);
  }
  void rewind() override { std::rewind(file_); }

 private:
  std::FILE* file_;
};

}  // namespace facetor
