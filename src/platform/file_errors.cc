/*
 * Sorts file errors into the program's own classes. One function translates the errno of a failed
 * call, the other looks at the path itself and tells from its state why it cannot be read.
 */
#include "platform/file_errors.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/native_path.h"

namespace facetor {

SystemError systemErrorOf(int error, bool inFolder) {
  switch (error) {
    case 0:
      return SystemError::None;
    case EACCES:
    case EPERM:
    case EROFS:
      return inFolder ? SystemError::FolderDenied : SystemError::FileDenied;
    case ENOENT:
    case ENOTDIR:
      return SystemError::NoSuchFile;
    case EISDIR:
      return SystemError::IsFolder;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return SystemError::DiskFull;
    default:
      return SystemError::WriteFailed;
  }
}

SystemError whyUnreadable(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(nativePath(path), error);
  // A folder on the path that may not be passed through hides whether the file is there.
  if (error == std::errc::permission_denied) return SystemError::FolderDenied;
  // fs::status() follows links, so a link to nothing counts as a missing file.
  if (!fs::exists(status)) return SystemError::NoSuchFile;
  if (fs::is_directory(status)) return SystemError::IsFolder;
  // This must come before fopen(), which on a pipe waits until some process opens the other end.
  if (!fs::is_regular_file(status)) return SystemError::NotRegularFile;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    // errno still holds the error of fopen(), as no call comes between.
    return errno == EACCES || errno == EPERM ? SystemError::FileDenied : SystemError::None;
  }
  std::fclose(file);
  return SystemError::None;
}

}  // namespace facetor
