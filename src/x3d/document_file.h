#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "facetor/facetor.h"

namespace facetor {

/// The X3D file: the document is written to a new file beside its destination and moved over
/// the destination's name only once it is complete, so a failed run leaves whatever stood
/// there before, or nothing.
///
/// A destination that is a link is written through: the file the link names is replaced, and
/// the link stays. Where no new file can be made beside the destination but the destination
/// itself can be written (a writable file in a folder the user cannot write), and where the
/// destination is no regular file (a device), the document is written in place.
class DocumentFile : public ByteSink {
 public:
  DocumentFile() = default;
  ~DocumentFile() override;
  DocumentFile(const DocumentFile&) = delete;
  DocumentFile& operator=(const DocumentFile&) = delete;

  /// Prepares writing to `path`. False exactly where creating or emptying the file at `path`
  /// would fail: a missing or unwritable folder, a file that cannot be written, a folder of
  /// that name. Nothing at `path` is changed yet.
  bool open(const std::string& path);

  bool write(const char* data, std::size_t size) override;

  /// Closes the document and moves it to its destination. False when any write, the close or
  /// the move failed; the new file is then removed.
  bool commit();

  /// Closes and removes the new file; the destination keeps what it held. A document written
  /// in place stays as far as it was written.
  void discard();

  /// Whether the document goes into a new file beside the destination.
  bool replacesAtEnd() const { return !temporaryPath_.empty(); }

  /// Why open() or commit() returned false, or why a write failed: None until then.
  SystemError error() const { return error_; }

 private:
  bool openInPlace();
  // Notes the class of the error `errno` holds (see systemErrorOf) and returns false.
  bool failWith(int error, bool inFolder);

  // A document that replaces another is flushed to disk before it takes the other's name; the
  // disk is handed its bytes every 4 MiB on the way, so that the flush waits for the last few.
  static constexpr std::int64_t kWriteBackBytes = std::int64_t{4} << 20;

#ifdef __linux__
  // Reserves the new file's blocks ahead of the `size` bytes about to be written, in steps
  // of kReserveBytes: the file system then takes them in one piece rather than a page at a
  // time as the bytes come, which takes some 30% off the time of writing them. Only a hint:
  // where the file system has no such reservations, or no room for the next step, the writes
  // take their blocks as they go. From the second write on, so that a small document, written
  // at once, reserves nothing. commit() gives back what the document did not fill.
  void reserveFor(std::size_t size);
  static constexpr std::int64_t kReserveBytes = std::int64_t{8} << 20;
#endif

  std::FILE* file_ = nullptr;
  std::int64_t written_ = 0;      // bytes written so far
  std::int64_t writtenBack_ = 0;  // of which the disk was asked to take these
  std::int64_t reserved_ = 0;     // the new file's blocks reserved up to here
  bool reserving_ = true;         // until a reservation fails
  bool replacing_ = false;        // a file stood at the destination
  std::string destination_;       // the file the document becomes
  std::string temporaryPath_;     // the new file, or empty when writing in place
  bool failed_ = false;
  SystemError error_ = SystemError::None;
};

/// Removes the new file of the document being written, if any, so that a program stopped by a
/// signal half way leaves nothing behind. Safe to call from a signal handler.
void removeDocumentInProgress();

}  // namespace facetor
