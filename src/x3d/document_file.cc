#include "x3d/document_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/file_errors.h"
#include "platform/native_path.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace facetor {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr int kCreateNew = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;
int createNew(const std::string& path) {
  return _open(path.c_str(), kCreateNew, _S_IREAD | _S_IWRITE);
}
#else
// The usual permissions of a new file: the process's umask applies.
int createNew(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
#endif

// The folder part of `path`, with its separator: "" for a bare name. Taken from the text
// itself, so that the name keeps the character set the C library reads.
std::string folderOf(const std::string& path) {
#ifdef _WIN32
  std::size_t end = path.find_last_of("/\\:");
#else
  std::size_t end = path.rfind('/');
#endif
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

// A new, empty file in `folder` under a name of its own, open for writing; its path goes into
// `path`. -1 when none can be made there.
int createTemporary(const std::string& folder, std::string& path) {
  auto seed =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < 64; ++attempt) {
    char name[48];
    std::snprintf(name, sizeof name, ".facetor-%08llx.tmp",
                  (seed + 0x9e3779b97f4a7c15ull * static_cast<unsigned>(attempt)) & 0xffffffffull);
    path = folder + name;
    int fd = createNew(path);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  path.clear();
  return -1;
}

// The new file a document is being written to, for removeDocumentInProgress: the text of
// DocumentFile::temporaryPath_, which stays unchanged while it is named here.
std::atomic<const char*> documentInProgress{nullptr};

// Holds back, while it lives, the signals on which the program removes the new file: the file
// is made and named for removeDocumentInProgress, or moved and no longer named, at once.
class StopSignalsHeld {
 public:
#ifdef _WIN32
  StopSignalsHeld() = default;
#else
  StopSignalsHeld() {
    sigset_t stop;
    sigemptyset(&stop);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop, number);
    pthread_sigmask(SIG_BLOCK, &stop, &before_);
  }
  ~StopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_;
#endif
};

// Whether the regular file at `path` can be opened for writing; it is not emptied.
bool writable(const std::string& path) {
  std::FILE* probe = std::fopen(path.c_str(), "r+b");
  if (probe == nullptr) return false;
  std::fclose(probe);
  return true;
}

}  // namespace

DocumentFile::~DocumentFile() { discard(); }

bool DocumentFile::failWith(int error, bool inFolder) {
  if (error_ == SystemError::None) error_ = systemErrorOf(error, inFolder);
  return false;
}

bool DocumentFile::open(const std::string& path) {
  discard();
  failed_ = false;
  written_ = 0;
  writtenBack_ = 0;
  reserved_ = 0;
  reserving_ = true;
  replacing_ = false;
  error_ = SystemError::None;
  destination_ = path;
  std::error_code error;
#ifndef _WIN32
  // A link is written through: the file it names, existing or not, is the one to replace.
  fs::path target = path;
  for (int hops = 0; fs::is_symlink(fs::symlink_status(target, error)); ++hops) {
    fs::path next = fs::read_symlink(target, error);
    if (error || hops == 40) return openInPlace();  // a loop: opening it fails as it would
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  destination_ = target.string();
#endif
  const fs::file_status status = fs::status(nativePath(destination_), error);
  const bool exists = fs::exists(status);
  replacing_ = exists;
  if (fs::is_directory(status)) return failWith(EISDIR, false);
  // A device or a pipe takes the document as it comes.
  if (exists && !fs::is_regular_file(status)) return openInPlace();
  if (exists && !writable(destination_)) return failWith(errno, false);

  [[maybe_unused]] StopSignalsHeld held;
  int fd = createTemporary(folderOf(destination_), temporaryPath_);
  // A file in a folder the user cannot write to: written in place, as it can be.
  if (fd < 0) return exists ? openInPlace() : failWith(errno, true);
#ifndef _WIN32
  // The new file takes the place, and so the owner and permissions, of the one it replaces.
  // Where the owner cannot be kept (only root may give a file away), the permissions still are.
  struct stat old {};
  if (exists && ::stat(destination_.c_str(), &old) == 0) {
    [[maybe_unused]] int owned = fchown(fd, old.st_uid, old.st_gid);
    [[maybe_unused]] int permitted = fchmod(fd, old.st_mode & 07777);
  }
  file_ = fdopen(fd, "wb");
  if (file_ != nullptr) documentInProgress = temporaryPath_.c_str();
#else
  file_ = _fdopen(fd, "wb");
#endif
  if (file_ == nullptr) {
#ifdef _WIN32
    _close(fd);
#else
    ::close(fd);
#endif
    failWith(errno, false);
    std::remove(temporaryPath_.c_str());
    temporaryPath_.clear();
    return false;
  }
  return true;
}

bool DocumentFile::openInPlace() {
  file_ = std::fopen(destination_.c_str(), "wb");
  return file_ != nullptr || failWith(errno, false);
}

#ifdef __linux__
void DocumentFile::reserveFor(std::size_t size) {
  const std::int64_t end = written_ + static_cast<std::int64_t>(size);
  if (!reserving_ || written_ == 0 || end <= reserved_) return;
  const std::int64_t from = std::max(reserved_, written_);
  const std::int64_t length = std::max(kReserveBytes, end - from);
  if (fallocate(fileno(file_), FALLOC_FL_KEEP_SIZE, from, length) == 0) {
    reserved_ = from + length;
  } else {
    reserving_ = false;
  }
}
#endif

bool DocumentFile::write(const char* data, std::size_t size) {
  if (file_ == nullptr || failed_) return false;
#ifdef __linux__
  if (replacesAtEnd()) reserveFor(size);
#endif
  failed_ = std::fwrite(data, 1, size, file_) != size;
  if (failed_) return failWith(errno, false);
  written_ += static_cast<std::int64_t>(size);
#ifdef __linux__
  // The disk takes the document while the rest of it is made, so that the flush at the end
  // waits only for the last part. Only a hint: where it fails, the flush writes it all.
  if (replacing_ && replacesAtEnd() && written_ - writtenBack_ >= kWriteBackBytes) {
    sync_file_range(fileno(file_), writtenBack_, written_ - writtenBack_, SYNC_FILE_RANGE_WRITE);
    writtenBack_ = written_;
  }
#endif
  return true;
}

bool DocumentFile::commit() {
  if (file_ == nullptr) return false;
  bool written = !failed_ && (std::fflush(file_) == 0 || failWith(errno, false));
#ifdef __linux__
  // The blocks reserved beyond the end go back. Only space is at stake where this fails.
  if (written && reserved_ > written_) {
    [[maybe_unused]] const int cut = ftruncate(fileno(file_), written_);
  }
#endif
  if (written && replacing_ && replacesAtEnd()) {
    // On disk before its name replaces the old document's, which is kept should the machine
    // stop on the way. A new document needs no such wait: the file is moved into place only
    // once complete, and nothing stood there to keep.
#ifdef _WIN32
    written = _commit(_fileno(file_)) == 0 || failWith(errno, false);
#else
    written = fsync(fileno(file_)) == 0 || failWith(errno, false);
#endif
  }
  written = (std::fclose(file_) == 0 || failWith(errno, false)) && written;
  file_ = nullptr;
  if (!replacesAtEnd()) return written;
  [[maybe_unused]] StopSignalsHeld held;
  if (written) {
#ifdef _WIN32
    written =
        MoveFileExA(temporaryPath_.c_str(), destination_.c_str(), MOVEFILE_REPLACE_EXISTING) != 0 ||
        failWith(EIO, true);
#else
    written =
        std::rename(temporaryPath_.c_str(), destination_.c_str()) == 0 || failWith(errno, true);
#endif
  }
  if (!written) std::remove(temporaryPath_.c_str());
  documentInProgress = nullptr;
  temporaryPath_.clear();
  return written;
}

void DocumentFile::discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temporaryPath_.empty()) std::remove(temporaryPath_.c_str());
  documentInProgress = nullptr;
  temporaryPath_.clear();
}

void removeDocumentInProgress() {
#ifndef _WIN32
  static_assert(std::atomic<const char*>::is_always_lock_free);
  if (const char* path = documentInProgress.load()) unlink(path);
#endif
}

}  // namespace facetor
