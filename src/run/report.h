#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "facetor/facetor.h"
#include "platform/platform.h"

namespace facetor {

/// The caption of every message box.
inline constexpr std::string_view kCaption = "Facetor - DXF 3DFACE to X3D converter";

/// The fixed texts of every message, in the order the system numbers them.
namespace msg {
// 1. The settings file can be neither opened nor created (a warning; the run goes on).
inline constexpr std::string_view kSettingsUnavailable =
    "Can't Find / Write cfg in the very Application folder: ";
// 2. The DXF cannot be opened.
inline constexpr std::string_view kCantOpenDxf = "Can't open DXF file:\n\n";
// 3. A face's color index is above 255.
inline constexpr std::string_view kColorAbove255 = "Beyond Color Index limitation 255 < ";
// 4. A face's fifth line is not group code 62.
inline constexpr std::string_view kWrongColorCode = "Wrong DXF Color Code\n";
inline constexpr std::string_view kShouldBe62 = "Should be 62 but ";
// 5. The DXF ended before any face was found.
inline constexpr std::string_view kNotDxf = "Probably Not DXF file:\n";
inline constexpr std::string_view kCheckNameFormat = "Please check the file name/format!\n";
// 6. The X3D cannot be opened for writing.
inline constexpr std::string_view kCantWriteX3d = "Can't write X3D file!\n";
inline constexpr std::string_view kWriteProtected =
    "Perhaps specified file already exists and write protected\n\n";
// 7. A corner code line of a face differs from the expected code.
inline constexpr std::string_view kWrongCorners = "Wrong COORDS + VERTICES Combination!\n";
inline constexpr std::string_view kCornerCodes = "xyz 1|2|3*10 + vert 0|1|2|3 <> ";
// 8. The two passes of one color counted different numbers of polygons.
inline constexpr std::string_view kCountMismatch = "Error while verifying polygon numbers!\n\n";
inline constexpr std::string_view kCountLine = "line: ";
inline constexpr std::string_view kColorIndex = "\nColorIndex: ";
// 9. The conversion is complete.
inline constexpr std::string_view kCompleted = "facetor Conversion Completed !!\n\nfrom / to\n";
// 10. The drawing uses more distinct colors than the color table holds.
inline constexpr std::string_view kTooManyColors = "Beyond Color Count limitation 256 < ";

// 11. Writing the X3D file failed after it was opened (a full disk, a lost device).
inline constexpr std::string_view kWriteFailed = "Writing failed: the disk may be full\n\n";
// 12. The output path names the DXF file being converted.
inline constexpr std::string_view kOutputIsInput = "It is the DXF file being converted\n\n";

// 13. A group code line of the drawing is not an integer.
inline constexpr std::string_view kBadGroupCode = "Wrong DXF Group Code\nNot an integer:\n";
// 14. The drawing ends inside a group code/value pair.
inline constexpr std::string_view kCutPair = "DXF file ends inside a group code/value pair:\n";
// 15. An INSERT names a block the drawing does not define.
inline constexpr std::string_view kUnknownBlock = "Unknown Block inserted:\n";
// 16. A block inserts itself, directly or through others.
inline constexpr std::string_view kRecursiveBlock = "Block inserts itself:\n";
// 17. The drawing, blocks expanded, gives more triangles than the reader keeps.
inline constexpr std::string_view kTooManyTriangles = "Beyond Triangle Count limitation ";
// 18. The drawing holds no 3DFACE, polyface mesh or polygon mesh.
inline constexpr std::string_view kNoFaces = "No 3DFACE, polyface or polygon mesh in DXF file:\n";

// Pieces shared by several messages.
inline constexpr std::string_view kLine = " line ";
inline constexpr std::string_view kLineColon = " line: ";
inline constexpr std::string_view kByte = " byte ";
}  // namespace msg

/// The lines a message adds after its fixed text, each on a line of its own: why a failure
/// happened (where the platform explains failures) and what the reader of any layout left out
/// (everywhere). Fixed English texts, not the system's translated ones.
namespace why {
// The drawing could not be opened.
inline constexpr std::string_view kNoSuchFile = "no such file";
inline constexpr std::string_view kIsFolder = "a folder, not a file";
inline constexpr std::string_view kNotRegularFile = "not a regular file";
inline constexpr std::string_view kFileDenied = "permission denied on the file";
inline constexpr std::string_view kFolderDenied = "permission denied on its folder";
// The document could not be written (and kIsFolder, kFileDenied, kFolderDenied).
inline constexpr std::string_view kNoSuchFolder = "no such folder";
inline constexpr std::string_view kDiskFull = "the disk is full";
inline constexpr std::string_view kWriteFailed = "a write failed";
// What the drawing is, or holds, or would need.
inline constexpr std::string_view kNotDxf = "not a DXF file";
inline constexpr std::string_view kEmptyFile = "an empty file";
inline constexpr std::string_view kNoEntities = "no entities";
inline constexpr std::string_view kMore = " more";  // "and 17 more"
inline constexpr std::string_view kNo3dFaces = "; no 3D faces";
inline constexpr std::string_view kAnyLayoutHint =
    "the reader of any layout converts it: --layout=any, or a READ_ANY_LAYOUT line in the "
    "settings file";
// What the reader of any layout left out.
inline constexpr std::string_view kNoTriangle = "no triangle in model space";
inline constexpr std::string_view kInUnplacedBlocks = "faces in blocks that nothing places";
inline constexpr std::string_view kOnHiddenLayers = "faces on layers that are off or frozen";
inline constexpr std::string_view kInPaperSpace = "faces in paper space";
inline constexpr std::string_view kEdgeRecords = "polyface records without a face (edges)";
inline constexpr std::string_view kLeftOut = "left out: ";
inline constexpr std::string_view kAcis =
    " (ACIS solids and surfaces, which facetor does not read)";
// The HTML page beside the document: where it is, or why there is none.
inline constexpr std::string_view kPage = "page: ";
inline constexpr std::string_view kNoPage = "no page: ";
inline constexpr std::string_view kNotWritten = " could not be written";
inline constexpr std::string_view kPageTooLarge1 = "the document is larger than ";
inline constexpr std::string_view kPageTooLarge2 =
    " bytes, more than a web browser holds comfortably";
inline constexpr std::string_view kPageIsDocument = "its name is the document's";
inline constexpr std::string_view kDocumentUnreadable =
    "the document could not be read back for it";
}  // namespace why

/// Composes a message: `text1`, `text2`, then `number1` and a line feed when `number1` is not 0,
/// then `text3`, `text4`, then `number2` when it is not 0. Nothing else is added, and nothing is
/// cut, whatever the length of the texts.
std::string composeReport(std::string_view text1, std::string_view text2, std::int32_t number1,
                          std::string_view text3, std::string_view text4, std::int32_t number2);

/// The message of a failed conversion step: its icon and its text. `x3dPath` is named by the
/// message of a failed write.
struct Message {
  IconKind icon;
  std::string text;
};
Message failureMessage(const Result& result, std::string_view dxfPath, std::string_view x3dPath);

/// Composes a message as composeReport does, adds `notes` (lines each after a line feed, or
/// nothing) and shows it in a modal box with the caption of every box. Returns the box's
/// result: kIdOk, or 0 when no box could be shown.
int showReport(Platform& platform, IconKind icon, std::string_view text1, std::string_view text2,
               std::int32_t number1, std::string_view text3, std::string_view text4,
               std::int32_t number2, std::string_view notes = {});

/// Shows the message of a failed conversion step, and after it `notes`.
int reportFailure(Platform& platform, const Result& result, std::string_view dxfPath,
                  std::string_view x3dPath, std::string_view notes = {});

}  // namespace facetor
