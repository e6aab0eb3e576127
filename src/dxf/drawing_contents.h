#pragma once

// What a drawing holds besides the triangles the reader of any layout takes from it: its
// entities by type, the ACIS entities among them (solids, regions, bodies and surfaces, whose
// geometry facetor does not read), and where faces lay that gave no triangle in model space.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace facetor {

/// The entity types that carry ACIS data.
inline constexpr std::array<std::string_view, 10> kAcisTypes = {
    "3DSOLID",       "REGION",          "BODY",         "SURFACE",      "EXTRUDEDSURFACE",
    "LOFTEDSURFACE", "REVOLVEDSURFACE", "SWEPTSURFACE", "PLANESURFACE", "NURBSURFACE"};

/// Entities of one type.
struct TypeCount {
  std::string type;
  std::int64_t count = 0;
};

/// Where faces lay that gave no triangle in model space.
struct FacesLeftOut {
  bool inUnplacedBlocks = false;  // in blocks that no INSERT of model space places
  bool onHiddenLayers = false;    // on layers that are off or frozen
  bool inPaperSpace = false;
  bool edgeRecords = false;  // polyface face records of fewer than three vertices: edges
};

class DrawingContents {
 public:
  /// Types named at most; entities of further types are counted, not named.
  static constexpr std::size_t kMaxTypes = 64;
  /// Longer names, and names of other characters than letters, digits and "_", are no type.
  static constexpr std::size_t kMaxTypeLength = 31;

  /// Takes the value of a code-0 pair: an entity, a table entry or a section marker. Entities
  /// outside the sections of settings, tables and objects are counted, parts of others
  /// (VERTEX, SEQEND) and the markers of sections and blocks are not.
  void entityStarts(std::string_view name);
  /// True from a SECTION pair until the pair that names the section.
  bool awaitingSectionName() const { return awaitingName_; }
  void sectionNamed(std::string_view name);

  /// True in a section of entities or blocks, or in no section.
  bool inContent() const { return inContent_; }
  /// Takes what `later` counted, read from where this left off with nothing between: its
  /// entities of a section of content after these, as if this had counted them itself.
  void append(const DrawingContents& later);

  /// The entities counted, of every type.
  std::int64_t entities() const { return entities_; }
  /// Up to `limit` types, the most frequent first (equal counts in the order first met).
  std::vector<TypeCount> mostFrequent(std::size_t limit) const;
  /// The ACIS entities met, by type, in the order of kAcisTypes.
  std::vector<TypeCount> acis() const;

  /// A face, polyface or polygon mesh or MESH was met, wherever it lay.
  bool facesMet = false;
  FacesLeftOut leftOut;

 private:
  std::vector<TypeCount> types_;
  std::array<std::int64_t, kAcisTypes.size()> acis_{};
  std::size_t last_ = 0;      // the type counted last
  std::size_t lastAcis_ = 0;  // its place in kAcisTypes, or past the end
  std::int64_t entities_ = 0;
  bool inContent_ = true;  // in a section of entities or blocks, or in no section
  bool awaitingName_ = false;
};

}  // namespace facetor
