/*
 * Builds the extra lines that follow a message's fixed text. failureNotes sorts a failure by kind:
 * system errors become one reason line, while errors in the drawing go to drawingNotes, which
 * works from the contents gathered by a read in any layout. For a drawing the fixed reader
 * refused, that read is made here. Each note carries its line feed in front, so notes can be
 * joined freely and an empty string adds nothing to the message.
 */
#include "run/failure_notes.h"

#include <string_view>
#include <vector>

#include "run/report.h"

namespace facetor {
namespace {

// How many entity types a summary names.
constexpr std::size_t kTypesNamed = 5;

// An empty line is dropped together with its line feed, so callers can pass on a reason that may
// be missing.
void addLine(std::string& notes, std::string_view line) {
  if (!line.empty()) notes.append("\n").append(line);
}

std::string listed(const std::vector<TypeCount>& types) {
  std::string text;
  for (const TypeCount& t : types) {
    if (!text.empty()) text += ", ";
    text += std::to_string(t.count) + " " + t.type;
  }
  return text;
}

std::string_view inputReason(SystemError error) {
  switch (error) {
    case SystemError::NoSuchFile:
      return why::kNoSuchFile;
    case SystemError::IsFolder:
      return why::kIsFolder;
    case SystemError::NotRegularFile:
      return why::kNotRegularFile;
    case SystemError::FileDenied:
      return why::kFileDenied;
    case SystemError::FolderDenied:
      return why::kFolderDenied;
    default:
      return {};
  }
}

// Writing gives some codes another meaning: NoSuchFile for a file about to be created points to
// its folder. Codes without a meaning of their own here fall through to the input wording.
std::string_view outputReason(SystemError error) {
  switch (error) {
    case SystemError::NoSuchFile:
      return why::kNoSuchFolder;
    case SystemError::DiskFull:
      return why::kDiskFull;
    case SystemError::WriteFailed:
      return why::kWriteFailed;
    // Kept out of the default branch, which would answer with the wording for an input that is no
    // regular file.
    case SystemError::NotRegularFile:
      return {};
    default:
      return inputReason(error);
  }
}

// Where the faces of a drawing without a triangle in model space lay.
std::string noTriangle(const FacesLeftOut& leftOut) {
  std::string line(why::kNoTriangle);
  std::string_view separator = ": ";
  // The separator changes only once a reason has been added, so the first one found follows ": "
  // whichever it is, and later ones follow ", ". With no flag set the fixed text stands alone.
  auto add = [&](bool found, std::string_view reason) {
    if (!found) return;
    line.append(separator).append(reason);
    separator = ", ";
  };
  add(leftOut.inUnplacedBlocks, why::kInUnplacedBlocks);
  add(leftOut.onHiddenLayers, why::kOnHiddenLayers);
  add(leftOut.inPaperSpace, why::kInPaperSpace);
  add(leftOut.edgeRecords, why::kEdgeRecords);
  return line;
}

// What the reader of any layout found in a drawing it refused with `read`.
std::string drawingNotes(const Result& read, const DrawingContents& contents, bool explain) {
  std::string notes;
  const bool firstLine = read.line == 1 && read.byteOffset < 0;
  if (explain && read.failure == Failure::BadGroupCode && firstLine) addLine(notes, why::kNotDxf);
  if (read.failure != Failure::NoFaces) return notes;
  // This case comes before the test of explain because the place of the faces is told on every
  // platform; the other causes of NoFaces are told only where failures are explained.
  if (contents.facesMet) {
    addLine(notes, noTriangle(contents.leftOut));
  } else if (explain) {
    if (read.line <= 1 && read.byteOffset < 0) {
      addLine(notes, why::kEmptyFile);
    } else if (contents.entities() == 0) {
      addLine(notes, why::kNoEntities);
    } else {
      addLine(notes, entitySummary(contents).append(why::kNo3dFaces));
    }
  }
  return notes + completionNotes(contents);
}

}  // namespace

std::string entitySummary(const DrawingContents& contents) {
  const std::vector<TypeCount> named = contents.mostFrequent(kTypesNamed);
  // Starts from the total and loses the count of each named type. With 500 entities of which the
  // named types make up 483, rest ends at 17 and the tail is added; with five types or fewer it
  // ends at 0 and there is no tail.
  std::int64_t rest = contents.entities();
  for (const TypeCount& t : named) rest -= t.count;
  std::string text = listed(named);
  if (rest > 0) {
    text.append(text.empty() ? "" : " and ").append(std::to_string(rest)).append(why::kMore);
  }
  return text;
}

std::string completionNotes(const DrawingContents& contents) {
  const std::vector<TypeCount> acis = contents.acis();
  if (acis.empty()) return {};
  std::string line("\n");
  return line.append(why::kLeftOut).append(listed(acis)).append(why::kAcis);
}

std::string outputNotes(Platform& platform, SystemError error) {
  std::string notes;
  if (platform.explainsFailures()) addLine(notes, outputReason(error));
  return notes;
}

std::string failureNotes(Platform& platform, const Result& result, const Conversion& conversion,
                         const std::string& dxfPath, Reader reader) {
  const bool explain = platform.explainsFailures();
  std::string notes;
  switch (result.failure) {
    case Failure::None:
      return notes;
    case Failure::CantOpenDxf:
      if (explain) addLine(notes, inputReason(result.system));
      return notes;
    case Failure::WriteFailed:
      return outputNotes(platform, result.system);
    case Failure::CountMismatch:  // the drawing changed while it was read
      return notes;
    default:
      break;
  }
  // The conversion already read the drawing with this reader, so its contents can be used without
  // a second read.
  if (reader == Reader::AnyLayout) return drawingNotes(result, conversion.contents(), explain);
  if (!explain) return notes;
  // A conversion of its own leaves the caller's untouched. Reading the drawing again costs time,
  // so it happens only after the test of explain.
  Conversion probe;
  const Result read = probe.open(dxfPath, Reader::AnyLayout);
  if (read) {
    addLine(notes, why::kAnyLayoutHint);
    return notes;
  }
  // Passes the probe's result, not the caller's: the failure, line and offset must belong to the
  // same read as the contents.
  return drawingNotes(read, probe.contents(), explain);
}

}  // namespace facetor
