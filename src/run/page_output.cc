/*
 * Writes the HTML page that accompanies a finished document and words the result as one report
 * line. savePage first rules out a document that is too large and a page that would replace its
 * own document, then opens the page, fills it and commits it. Each way out returns a line, so a
 * missing page is reported with its cause, and a page that fails after opening is discarded before
 * returning.
 */
#include "run/page_output.h"

#include <initializer_list>
#include <string_view>

#include "run/paths.h"
#include "run/report.h"
#include "x3d/document_file.h"

namespace facetor {
namespace {

std::string_view reason(SystemError error) {
  switch (error) {
    case SystemError::NoSuchFile:
      return why::kNoSuchFolder;
    case SystemError::IsFolder:
      return why::kIsFolder;
    case SystemError::FileDenied:
      return why::kFileDenied;
    case SystemError::FolderDenied:
      return why::kFolderDenied;
    case SystemError::DiskFull:
      return why::kDiskFull;
    case SystemError::WriteFailed:
      return why::kWriteFailed;
    default:
      return {};
  }
}

// A line of the completion report: a line feed, then the pieces.
std::string line(std::initializer_list<std::string_view> pieces) {
  std::string text = "\n";
  for (std::string_view piece : pieces) text.append(piece);
  return text;
}

// "no page: PATH could not be written", and why where the platform explains failures.
std::string notWritten(Platform& platform, const std::string& pagePath, SystemError error) {
  // The local variable hides the function of the same name, hence the qualified call.
  std::string line = facetor::line({why::kNoPage, pagePath, why::kNotWritten});
  if (platform.explainsFailures() && !reason(error).empty()) line.append(": ").append(reason(error));
  return line;
}

}  // namespace

std::string pagePathFor(const std::string& x3dPath) {
#ifdef _WIN32
  // The colon counts as a separator too: in "C:plan.x3d" the name starts after the drive.
  const std::size_t name = x3dPath.find_last_of("/\\:");
#else
  const std::size_t name = x3dPath.rfind('/');
#endif
  const std::size_t start = name == std::string::npos ? 0 : name + 1;
  // The last dot of the whole path may belong to a folder. In "dir.v1/plan" the dot is at 3 and
  // the name starts at 7, so nothing is cut and the page is "dir.v1/plan.html"; "plan.x3d" gives
  // "plan.html".
  const std::size_t dot = x3dPath.rfind('.');
  // A leading dot starts a hidden name, not an extension.
  const bool extension = dot != std::string::npos && dot > start;
  return (extension ? x3dPath.substr(0, dot) : x3dPath) + ".html";
}

std::string savePage(Platform& platform, const PageFacts& facts, const std::string& x3dPath,
                     std::int64_t documentBytes, std::int64_t documentLimit) {
  if (documentBytes > documentLimit) {
    return line({why::kNoPage, why::kPageTooLarge1, std::to_string(documentLimit),
                 why::kPageTooLarge2});
  }
  const std::string pagePath = pagePathFor(x3dPath);
  // A document named plan.html gives its own path as the page's, and a link can make two names one
  // file. Committing the page would then replace the document it shows, so this test stands before
  // the page is opened.
  if (pagePath == x3dPath || sameFile(x3dPath, pagePath)) {
    return line({why::kNoPage, why::kPageIsDocument});
  }
  DocumentFile page;
  if (!page.open(pagePath)) return notWritten(platform, pagePath, page.error());
  const PageResult written = writePage(facts, x3dPath, documentBytes, page);
  // These failures concern the document being read, so they get their own line instead of the page
  // file's system error.
  if (written.failure == PageFailure::DocumentUnreadable ||
      written.failure == PageFailure::DocumentChanged) {
    page.discard();
    return line({why::kNoPage, why::kDocumentUnreadable});
  }
  // commit() is tried only after the page was written in full. The error is fetched before
  // discard(), so the clean-up cannot affect what is reported.
  if (!written || !page.commit()) {
    const SystemError error = page.error();
    page.discard();
    return notWritten(platform, pagePath, error);
  }
  return line({why::kPage, pagePath});
}

}  // namespace facetor
