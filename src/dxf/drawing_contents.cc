/*
 * Tallies a drawing's entities by type from the code-0 names passed to entityStarts, while
 * sectionNamed decides whether the names that follow count. Tallies of consecutive stretches are
 * joined with append in reading order, since the order in which types were first met settles ties
 * in mostFrequent. ACIS counts are kept apart from the type list, so its size limit does not touch
 * them.
 */
#include "dxf/drawing_contents.h"

#include <algorithm>

namespace facetor {
namespace {

std::string_view trimmed(std::string_view name) {
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  return name;
}

bool isTypeName(std::string_view name) {
  if (name.empty() || name.size() > DrawingContents::kMaxTypeLength) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

}  // namespace

void DrawingContents::entityStarts(std::string_view name) {
  name = trimmed(name);
  // The type counted last is the likeliest again: a drawing is mostly runs of one type.
  if (inContent_ && !types_.empty() && types_[last_].type == name) {
    // Section and block markers never enter types_, so this shortcut cannot swallow one.
    ++types_[last_].count;
    ++entities_;
    if (lastAcis_ < acis_.size()) ++acis_[lastAcis_];
    awaitingName_ = false;
    return;
  }
  awaitingName_ = name == "SECTION";
  // Either marker turns counting on; after SECTION, sectionNamed may turn it off again.
  if (awaitingName_ || name == "ENDSEC") {
    inContent_ = true;
    return;
  }
  if (!inContent_ || name == "EOF" || name == "BLOCK" || name == "ENDBLK" || name == "VERTEX" ||
      name == "SEQEND") {
    return;
  }
  // Counted before the name is checked, so the total can exceed the sum over the named types.
  ++entities_;
  if (!isTypeName(name)) return;
  const auto acis = static_cast<std::size_t>(std::find(kAcisTypes.begin(), kAcisTypes.end(), name) -
                                             kAcisTypes.begin());
  if (acis < acis_.size()) ++acis_[acis];
  auto known = std::find_if(types_.begin(), types_.end(),
                            [&](const TypeCount& t) { return t.type == name; });
  if (known == types_.end()) {
    // With the list full, last_ and lastAcis_ still describe the same earlier type, so the
    // shortcut above stays right.
    if (types_.size() == kMaxTypes) return;
    known = types_.insert(types_.end(), TypeCount{std::string(name), 0});
  }
  ++known->count;
  last_ = static_cast<std::size_t>(known - types_.begin());
  lastAcis_ = acis;
}

void DrawingContents::sectionNamed(std::string_view name) {
  name = trimmed(name);
  awaitingName_ = false;
  // A section of any other name, even an unknown one, counts as content.
  inContent_ = name != "HEADER" && name != "CLASSES" && name != "TABLES" && name != "OBJECTS" &&
               name != "THUMBNAILIMAGE" && name != "ACDSDATA";
}

void DrawingContents::append(const DrawingContents& later) {
  // With no types here, the loop below copies the later list in order, so its indexes hold;
  // otherwise types are only added at the end and last_ stays valid.
  if (types_.empty()) {
    last_ = later.last_;
    lastAcis_ = later.lastAcis_;
  }
  for (const TypeCount& type : later.types_) {
    auto known = std::find_if(types_.begin(), types_.end(),
                              [&](const TypeCount& t) { return t.type == type.type; });
    if (known != types_.end()) {
      known->count += type.count;
    } else if (types_.size() < kMaxTypes) {
      types_.push_back(type);
    }
  }
  for (std::size_t i = 0; i < acis_.size(); ++i) acis_[i] += later.acis_[i];
  entities_ += later.entities_;
  facesMet = facesMet || later.facesMet;
  leftOut.inUnplacedBlocks = leftOut.inUnplacedBlocks || later.leftOut.inUnplacedBlocks;
  leftOut.onHiddenLayers = leftOut.onHiddenLayers || later.leftOut.onHiddenLayers;
  leftOut.inPaperSpace = leftOut.inPaperSpace || later.leftOut.inPaperSpace;
  leftOut.edgeRecords = leftOut.edgeRecords || later.leftOut.edgeRecords;
}

std::vector<TypeCount> DrawingContents::mostFrequent(std::size_t limit) const {
  std::vector<TypeCount> sorted = types_;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TypeCount& a, const TypeCount& b) { return a.count > b.count; });
  if (sorted.size() > limit) sorted.resize(limit);
  return sorted;
}

std::vector<TypeCount> DrawingContents::acis() const {
  std::vector<TypeCount> found;
  for (std::size_t i = 0; i < kAcisTypes.size(); ++i) {
    if (acis_[i] > 0) found.push_back({std::string(kAcisTypes[i]), acis_[i]});
  }
  return found;
}

}  // namespace facetor
