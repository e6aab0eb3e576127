#pragma once

// facetor: converts the 3DFACEs of an ASCII DXF drawing into an X3D 3.0 scene with one indexed
// face set of triangles per DXF color, a scale box, two viewpoints and a turntable rotation.
//
//   facetor::StringSink document;
//   facetor::ConversionOptions options;
//   options.randomSeed = 42;
//   facetor::ConversionResult result = facetor::convertDrawing("plate.dxf", document, options);
//   if (!result) std::cerr << facetor::describe(result, "plate.dxf") << '\n';
//
// or, with the drawing's bytes in memory, convertDrawing(bytes, "plate.dxf", document, options).
//
// The library prints nothing, shows nothing and reads no settings file: what it needs comes in
// through its arguments, and what went wrong comes back in the result.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace facetor {

/// The local date and time of day, as a calendar shows them.
struct LocalTime {
  int year;    // e.g. 2024
  int month;   // 1 to 12
  int day;     // 1 to 31
  int hour;    // 0 to 23
  int minute;  // 0 to 59
  int second;  // 0 to 60
};

/// Material texts by DXF color index 0 to 255: each a list of X3D Material attributes that
/// replaces the color's built-in or random material.
using MaterialOverrides = std::array<std::optional<std::string>, 256>;

/// Where a document goes, byte by byte.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Takes `size` bytes; false when they could not be kept (a full disk, a lost device).
  virtual bool write(const char* data, std::size_t size) = 0;
};

/// A sink that keeps the document in memory.
class StringSink : public ByteSink {
 public:
  bool write(const char* data, std::size_t size) override {
    text.append(data, size);
    return true;
  }
  std::string text;
};

/// What stopped a conversion.
enum class Failure {
  None,
  CantOpenDxf,     // the drawing is no regular file that can be read
  WrongColorCode,  // a face's fifth line is not group code 62; number: the code read
  ColorAbove255,   // number: the color index
  TooManyColors,   // more distinct colors than 256; number: 257
  NotDxf,          // the drawing ended before any face was found
  CornerMismatch,  // a corner code line differs from the expected code; number: the code read
  CountMismatch,   // the two passes of a color counted different triangles; number: the color
  WriteFailed,     // the sink refused bytes
  // The reader of any layout:
  BadGroupCode,      // a group code line that is not an integer
  CutPair,           // the drawing ends inside a group code/value pair
  UnknownBlock,      // an INSERT names a block that the drawing does not define
  RecursiveBlock,    // a block inserts itself, directly or through others
  TooManyTriangles,  // blocks expanded, beyond the triangle limit; number: the limit
  NoFaces,           // the drawing gives no triangle in model space: it holds no 3DFACE,
                     // polyface, polygon mesh or MESH, or theirs lie only in blocks that nothing
                     // places, on layers that are off or frozen, in paper space, or are edges
};

/// Why the system refused a file, for CantOpenDxf (the drawing) and WriteFailed (the document
/// file the program writes): the class of the system's error, not its text.
enum class SystemError {
  None,            // no system error, or none known (a caller's sink that refused bytes)
  NoSuchFile,      // the file, or a folder on its path, does not exist
  IsFolder,        // the path names a folder, not a file
  NotRegularFile,  // a device, a pipe or a socket where a drawing was expected
  FileDenied,      // permission denied on the file itself
  FolderDenied,    // permission denied on its folder (making a file there, or passing through)
  DiskFull,        // no space left on the device, or the user's quota reached
  WriteFailed,     // any other failed write, close or move
};

/// The outcome of a stage or of a whole conversion: what failed, its number (a color, a group
/// code, as the failure says) and the drawing's line number where it was found.
struct Result {
  Failure failure = Failure::None;
  std::int32_t number = 0;
  std::int32_t line = 0;
  /// In a binary drawing, where the failing group pair starts, in bytes from the start of the
  /// file (`line` then counts group pairs); -1 otherwise.
  std::int64_t byteOffset = -1;
  /// For CantOpenDxf, and for WriteFailed where the system said why.
  SystemError system = SystemError::None;

  explicit operator bool() const { return failure == Failure::None; }
};

/// How the drawing is read.
enum class Reader {
  /// The fixed layout of ASCII 3DFACE entities: the colors are surveyed in one pass, and each
  /// color is read in two passes of its own (through an index of where the faces lie, when the
  /// drawing allows it).
  FixedLayout,
  /// Any layout, text or binary: layers, blocks and their inserts, polyface and polygon meshes.
  /// The drawing is read once, and its triangles are held in memory for the document.
  AnyLayout,
};

/// Where the colors that no material text names get their material.
enum class Palette {
  /// The built-in materials of colors 0 to 12, random ones (from `randomSeed`) for the rest.
  Builtin,
  /// Colors 1 to 255 get their color of the standard index palette; other colors as Builtin.
  StandardIndex,
};

/// The scene around the faces.
enum class Scene {
  /// A scale box with its label, two viewpoints and a turntable rotation, sized by the
  /// drawing's largest z; a DXF corner (x, y, z) becomes the X3D point (-x, z, -y).
  Classic,
  /// The drawing as drawn: not mirrored (DXF (x, y, z) becomes X3D (x, z, -y)), centred on the
  /// box that holds every corner, which the scale box holds too; Front, corner and Top
  /// viewpoints that frame it; coordinates read in double precision.
  AsDrawn,
};

/// What the facetor program read from its settings file, as a document's debug bits record it.
/// Only the program has one: a caller of the library leaves ConversionOptions::settingsFile
/// empty, and the debug bits then say that no settings file was read.
struct SettingsRecord {
  bool headerSeen = false;     // the file carried the settings header
  bool scaleBoxSwitch = true;  // its scale box switch, heeded only with the header
  bool rotationSwitch = true;  // its rotation switch, heeded only with the header
};

/// How far a conversion has come, as its progress callback hears it.
struct Progress {
  /// Bytes of the drawing read so far by its first reading (the survey of the fixed reader, the
  /// whole reading of the reader of any layout), and the drawing's size (0 when unknown).
  std::int64_t bytesRead = 0;
  std::int64_t bytesTotal = 0;
  /// The color whose group is being written, -1 while the drawing is read; its place among
  /// the colors (from 1) and their count.
  std::int32_t color = -1;
  std::int32_t colorNumber = 0;
  std::int32_t colorCount = 0;
};

/// What a conversion needs besides the drawing and the sink. The defaults give a document with
/// the scale box and the rotation, the built-in and random materials, and the clock at
/// 00:00:00 on 01/01/70.
struct ConversionOptions {
  Reader reader = Reader::FixedLayout;
  Palette palette = Palette::Builtin;
  Scene scene = Scene::Classic;
  /// Writes the scale box with its label around the faces.
  bool scaleBox = true;
  /// Writes the turntable rotation.
  bool rotation = true;
  /// Material texts by color; a text wins over the palette and the built-in or random material.
  MaterialOverrides materials;
  /// Seeds the random materials of colors that have no built-in, palette or given material:
  /// the same seed gives the same materials.
  std::uint32_t randomSeed = 1;
  /// Read twice, for the time and the date in the document head. Without it the document
  /// carries 00:00:00 on 01/01/70.
  std::function<LocalTime()> localTime;
  /// Recorded in the document's debug bits and nowhere else: the scene follows `scaleBox` and
  /// `rotation` alone. Empty: "no settings file", and the bits record `scaleBox` and `rotation`.
  std::optional<SettingsRecord> settingsFile;
  /// Measures the box around every corner written into ConversionResult::box also in the
  /// classic scene, at the cost of a look at every corner; the scene as drawn always knows it.
  bool measureBox = false;
  /// Told how far the conversion has come: every few megabytes read and at every color's
  /// group, on the calling thread. Empty: nobody is told.
  std::function<void(const Progress&)> progress;
};

/// A box along the drawing's own (DXF) axes, in its coordinates.
struct DrawingBox {
  std::array<double, 3> low{};
  std::array<double, 3> high{};
  /// The decimals the document writes its points with: more say nothing about the drawing.
  int decimals = 5;
};

struct ConversionResult : Result {
  /// Lines of the last pass, as the document's summary says (the reader of any layout: the
  /// lines read, or the group pairs of a binary drawing).
  std::int32_t linesParsed = 0;
  std::int64_t triangles = 0;  // triangles written over all colors
  /// The box around every corner written: in the scene as drawn, and in the classic scene with
  /// ConversionOptions::measureBox. Empty otherwise, and when no triangle was written.
  std::optional<DrawingBox> box;
};

/// Converts the drawing at `dxfPath`, which must name a regular file (the fixed reader reads it
/// once for the colors and twice for each color, the reader of any layout once), into `out`.
/// The path goes into the document's OriginalFile meta. After a failure the sink holds the
/// document as far as it was written, which is no complete document.
ConversionResult convertDrawing(const std::string& dxfPath, ByteSink& out,
                                const ConversionOptions& options);

/// As above, with the drawing's bytes in memory, which must stay as they are until the call
/// returns; `drawingName` goes into the document's OriginalFile meta. For the same bytes and
/// name the document and the result are those of the conversion from a file.
ConversionResult convertDrawing(std::string_view drawingBytes, std::string_view drawingName,
                                ByteSink& out, const ConversionOptions& options);

/// The text the facetor program shows for a failed result of the drawing at `dxfPath`: what
/// went wrong, the number and the line where it was found, over a few lines. Empty for a
/// result that did not fail. (The program may go on with lines of its own: why, in the words
/// of `system`, and where the faces of a drawing without a triangle lay.)
std::string describe(const Result& result, std::string_view dxfPath);

}  // namespace facetor
