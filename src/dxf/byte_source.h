#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace facetor {

/// What tells whether a source still holds the bytes it held: a file's size and modification
/// time.
struct SourceStamp {
  std::int64_t size = 0;
  std::int64_t modified = 0;

  bool operator==(const SourceStamp&) const = default;
};

/// Where the lines of a drawing or a settings file come from: read from the start, block by
/// block, and from the start again for every scan.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Up to `size` bytes from the current position; fewer only at the end or on a read error.
  virtual std::size_t read(char* data, std::size_t size) = 0;
  /// Back to the first byte.
  virtual void rewind() = 0;

  /// Moves to byte `position` for reading out of order; false when the source cannot, and then
  /// it is read only from the start.
  virtual bool seek(std::int64_t position) {
    (void)position;
    return false;
  }
  /// A stamp that differs once the bytes may have changed; none when the source cannot tell,
  /// and then it is read only from the start, since nothing found in one scan can be trusted
  /// in the next.
  virtual std::optional<SourceStamp> stamp() { return std::nullopt; }
  /// A second reader of the same bytes with a position of its own, for reading faces on
  /// another thread; null when the source has none.
  virtual std::unique_ptr<ByteSource> reopen() { return nullptr; }
  /// Tells whoever hears of the reading how far this source and every reader reopened from it
  /// have got, where that is due; called on the thread that opened the drawing while it waits
  /// for readers on other threads. Nothing where nobody hears of it.
  virtual void tellProgress() {}
};

/// A file open for reading in binary mode.
class FileSource : public ByteSource {
 public:
  /// Takes ownership of `file`.
  explicit FileSource(std::FILE* file, std::string path = {})
      : file_(file), path_(std::move(path)) {}
  ~FileSource() override { std::fclose(file_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  /// Opens `path`; null when it cannot be opened.
  static std::unique_ptr<FileSource> open(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    return file == nullptr ? nullptr : std::make_unique<FileSource>(file, path);
  }

  std::size_t read(char* data, std::size_t size) override {
    return std::fread(data, 1, size, file_);
  }
  void rewind() override { std::rewind(file_); }

  // Positions are 64-bit everywhere: `long` is 32 bits wide in the Windows build.
  bool seek(std::int64_t position) override {
#if defined(_WIN32)
    return _fseeki64(file_, position, SEEK_SET) == 0;
#else
    return fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0;
#endif
  }

  std::optional<SourceStamp> stamp() override {
#if defined(_WIN32)
    struct _stat64 status;
    if (_fstat64(_fileno(file_), &status) != 0) return std::nullopt;
    return SourceStamp{status.st_size, status.st_mtime};
#else
    struct stat status;
    if (fstat(fileno(file_), &status) != 0) return std::nullopt;
    return SourceStamp{
        static_cast<std::int64_t>(status.st_size),
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
#endif
  }

  std::unique_ptr<ByteSource> reopen() override {
    if (path_.empty()) return nullptr;
    return open(path_);
  }

 private:
  std::FILE* file_;
  std::string path_;  // empty when not opened by path
};

/// Bytes in memory, read as a file is: out of order, by a second reader, and with a stamp that
/// never changes, so that the passes may read them through the survey's index.
class MemorySource : public ByteSource {
 public:
  /// Reads `bytes`, which must outlive the source and every reader reopened from it.
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}

  /// Reads `bytes`, which the source and every reader reopened from it keep.
  static std::unique_ptr<MemorySource> holding(std::string bytes) {
    auto kept = std::make_shared<const std::string>(std::move(bytes));
    auto source = std::make_unique<MemorySource>(*kept);
    source->kept_ = std::move(kept);
    return source;
  }

  std::size_t read(char* data, std::size_t size) override {
    std::size_t part = bytes_.copy(data, size, position_);
    position_ += part;
    return part;
  }
  void rewind() override { position_ = 0; }
  bool seek(std::int64_t position) override {
    if (position < 0) return false;
    // Past the end there is nothing to read, as in a file.
    position_ = static_cast<std::size_t>(
        std::min(static_cast<std::uint64_t>(position), std::uint64_t{bytes_.size()}));
    return true;
  }
  std::optional<SourceStamp> stamp() override {
    return SourceStamp{static_cast<std::int64_t>(bytes_.size()), 0};
  }
  std::unique_ptr<ByteSource> reopen() override {
    auto second = std::make_unique<MemorySource>(bytes_);
    second->kept_ = kept_;
    return second;
  }

 private:
  std::string_view bytes_;
  std::shared_ptr<const std::string> kept_;  // null when the caller keeps the bytes
  std::size_t position_ = 0;
};

}  // namespace facetor
