#include "x3d/color_groups.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <vector>

#include "dxf/two_threads.h"
#include "x3d/group_text.h"

namespace facetor {
namespace {

void updateHeights(std::int32_t& halfSize, const FaceRecord& face) {
  for (float z : face.z) updateHeight(halfSize, z);
}

ColorGroupsResult cornerMismatch(const DxfScanner& dxf, std::string_view dxfPath,
                                 OutputBuffer& out) {
  out.write("</Transform><!-- wholeObject End -->\r\n\r\n<!-- Wrong COORDS|VERTICES code ");
  out.writeInt(dxf.groupCode());
  out.write(" -->\r\n<!-- ");
  out.write(dxfPath);
  out.write(", line ");
  out.writeInt(dxf.lineNo());
  out.write(" -->\r\n");
  ColorGroupsResult result;
  result.failure = Failure::CornerMismatch;
  result.number = dxf.groupCode();
  result.line = dxf.lineNo();
  return result;
}

// How the passes reach the faces: through the whole drawing, or through the survey's index
// while the drawing is the one surveyed.
class FaceReach {
 public:
  FaceReach(DxfScanner& dxf, const FaceIndex* index) : dxf_(dxf), index_(index) {}

  // True while the index may be used; a drawing changed since the survey loses it for good.
  bool indexed() {
    if (index_ != nullptr && (!index_->usable() || dxf_.stamp() != index_->stamp())) {
      index_ = nullptr;
    }
    return index_ != nullptr;
  }
  const FaceIndex& index() const { return *index_; }

  // One pass of `color`: onFace(face) for each of its faces, in file order.
  template <class OnFace>
  ScanResult pass(std::int32_t color, bool indexed, OnFace&& onFace) {
    if (!indexed || !this->indexed()) {
      dxf_.restart();
      return dxf_.scanColor(color, onFace);
    }
    const auto appearance = static_cast<std::size_t>(index_->appearanceOf(color));
    ScanResult result = ScanResult::Ended;
    index_->forEach([&](std::size_t faceAppearance, std::int64_t position, std::int32_t line) {
      if (faceAppearance != appearance) return true;
      dxf_.seekCorners(position, line);
      if (!dxf_.readCorners()) {
        result = ScanResult::CornerMismatch;
        return false;
      }
      onFace(dxf_.face());
      return true;
    });
    if (result == ScanResult::Ended) dxf_.setLineNo(index_->endLine());
    return result;
  }

 private:
  DxfScanner& dxf_;
  const FaceIndex* index_;
};

// One color's group in two passes, each counting the triangles it finds.
ColorGroupsResult writeColor(FaceReach& reach, bool indexed, std::int32_t color,
                             std::string_view dxfPath, OutputBuffer& out, DxfScanner& dxf,
                             ColorGroupsResult& groups) {
  // Index pass. The group opens at its first face, so a color that no pass finds (only a
  // drawing changed behind the run's back can do that) writes no group at all.
  std::int64_t indexPassTriangles = 0;
  bool opened = false;
  ScanResult scan = reach.pass(color, indexed, [&](const FaceRecord& face) {
    updateHeights(groups.halfSize, face);
    if (!opened) {
      opened = true;
      writeGroupHead(out, color);
    }
    char* text = out.reserve(kFaceChars);
    text = indexLine(text, indexPassTriangles);
    if (trianglesOf(face) == 2) text = indexLine(text, indexPassTriangles);
    out.commit(text);
  });
  if (scan == ScanResult::CornerMismatch) return cornerMismatch(dxf, dxfPath, out);
  if (opened) writeGroupPointsStart(out);

  // Point pass: the same faces again, now for their corners.
  std::int64_t pointPassTriangles = 0;
  scan = reach.pass(color, indexed, [&](const FaceRecord& face) {
    updateHeights(groups.halfSize, face);
    int triangles = trianglesOf(face);
    pointPassTriangles += triangles;
    if (opened) out.commit(pointLines(out.reserve(kFaceChars), face, triangles));
  });
  if (scan == ScanResult::CornerMismatch) return cornerMismatch(dxf, dxfPath, out);
  if (opened) writeGroupTail(out, color);

  ColorGroupsResult result;
  if (pointPassTriangles != indexPassTriangles) {
    result.failure = Failure::CountMismatch;
    result.number = color;
    result.line = dxf.lineNo();
    return result;
  }
  groups.triangles += pointPassTriangles;
  return result;
}

// The colors from `first` on whose faces fit the index's room for corners together; none when the
// first alone does not.
std::size_t gatherableColors(const FaceIndex& index, const ColorTable& colors, std::size_t first) {
  std::size_t faces = 0;
  std::size_t end = first;
  for (; end < colors.size(); ++end) {
    const int found = index.appearanceOf(colors[end].color);
    if (found < 0) break;
    auto appearance = static_cast<std::size_t>(found);
    auto count = static_cast<std::uint64_t>(index.faceCount(appearance));
    if (count > (index.cornerBudget() / sizeof(FaceCorners)) - faces) break;
    faces += static_cast<std::size_t>(count);
  }
  return end - first;
}

// Below this many faces a second thread costs more than it saves.
constexpr std::size_t kLeastShared = 256;

// Reads the faces of the color with appearance number `appearance` whose ordinals among that
// color's faces (in file order) run from `from` to `to`: readFace(ordinal, dxf) for each, with
// the scanner at its corners, reads it and tells whether it read whole. False at the first that
// did not.
template <class ReadFace>
bool readColorFaces(DxfScanner& dxf, const FaceIndex& index, std::size_t appearance,
                    std::size_t from, std::size_t to, ReadFace&& readFace) {
  std::size_t ordinal = 0;
  bool read = true;
  if (from == to) return true;
  index.forEach([&](std::size_t faceAppearance, std::int64_t position, std::int32_t line) {
    if (faceAppearance != appearance) return true;
    if (ordinal < from) {
      ++ordinal;
      return true;
    }
    dxf.seekCorners(position, line);
    read = readFace(ordinal, dxf);
    return read && ++ordinal < to;
  });
  return read;
}

// The faces of a batch of colors read into memory, in group order: the faces of each color in
// file order, the colors in table order.
class Gathering {
 public:
  Gathering(const FaceIndex& index, const ColorTable& colors, std::size_t first, std::size_t count)
      : index_(index), start_(FaceIndex::kColors), wanted_(FaceIndex::kColors) {
    for (std::size_t slot = first; slot < first + count; ++slot) {
      auto appearance = static_cast<std::size_t>(index.appearanceOf(colors[slot].color));
      wanted_[appearance] = true;
      start_[appearance] = faces_;
      faces_ += static_cast<std::size_t>(index.faceCount(appearance));
    }
    gathered_.resize(faces_);
  }

  // Reads the faces, the second half on a second thread when `helper` can read the drawing.
  // False when a face does not read whole: a corner code out of place, or a corner value
  // without a number, which keeps the value of the face read before it.
  bool read(DxfScanner& dxf, DxfScanner* helper, Worker& worker) {
    std::vector<std::size_t> next = start_;
    if (helper == nullptr || faces_ < 2 * kLeastShared) return readFaces(dxf, 0, faces_, next);
    // Where the second half starts in each color's share.
    const std::size_t half = faces_ / 2;
    std::vector<std::size_t> nextAfterHalf = start_;
    std::size_t ordinal = 0;
    index_.forEach([&](std::size_t appearance, std::int64_t, std::int32_t) {
      if (!wanted_[appearance]) return true;
      ++nextAfterHalf[appearance];
      return ++ordinal < half;
    });
    bool first = false;
    bool second = false;
    worker.inParallel([&] { second = readFaces(*helper, half, faces_, nextAfterHalf); },
                      [&] { first = readFaces(dxf, 0, half, next); });
    return first && second;
  }

  // The faces of the color with appearance number `appearance`.
  const FaceCorners* begin(std::size_t appearance) const {
    return gathered_.data() + start_[appearance];
  }
  const FaceCorners* end(std::size_t appearance) const {
    return begin(appearance) + index_.faceCount(appearance);
  }

 private:
  // Reads the wanted faces with ordinals `from` to `to` (counted over the wanted faces in file
  // order) into their places, `next` telling the next place of each color.
  bool readFaces(DxfScanner& dxf, std::size_t from, std::size_t to,
                 std::vector<std::size_t>& next) {
    std::size_t ordinal = 0;
    bool read = true;
    index_.forEach([&](std::size_t appearance, std::int64_t position, std::int32_t line) {
      if (!wanted_[appearance]) return true;
      if (ordinal++ < from) return true;
      dxf.seekCorners(position, line);
      read = dxf.readCorners() && dxf.cornersComplete();
      if (read) gathered_[next[appearance]++] = FaceCorners(dxf.face());
      return read && ordinal < to;
    });
    return read;
  }

  const FaceIndex& index_;
  std::vector<std::size_t> start_;
  std::vector<bool> wanted_;
  std::size_t faces_ = 0;
  std::vector<FaceCorners> gathered_;
};

// Writes the color groups' long runs of lines on two threads: in rounds, this thread writes the
// first third of a round's lines straight into the document while the worker writes the rest
// into a buffer of its own. What follows the worker's text, the worker's text included, waits
// until this thread's next share of lines, or the end, so that it goes into the document while
// the worker writes again. This thread also hands the document to its sink, so the worker
// takes the larger share.
class SharedWriter {
 public:
  SharedWriter(OutputBuffer& out, Worker& worker) : out_(out), worker_(worker) {}
  ~SharedWriter() { finish(); }
  SharedWriter(const SharedWriter&) = delete;
  SharedWriter& operator=(const SharedWriter&) = delete;

  // The texts around a color group's lines.
  void head(std::int32_t color) { defer({Deferred::kHead, {}, color}); }
  void pointsStart() { defer({Deferred::kPointsStart, {}, 0}); }
  void tail(std::int32_t color) { defer({Deferred::kTail, {}, color}); }

  // The index lines of `triangles` triangles, the first numbered 0.
  void indexLines(std::int64_t triangles) {
    write(static_cast<std::size_t>(triangles), [](std::size_t from, std::size_t to, char* text) {
      IndexLineCounter lines(static_cast<std::int64_t>(from));
      for (std::size_t k = from; k != to; ++k) text = lines.next(text);
      return text;
    });
  }

  // The point lines of `count` faces, faceAt(i) giving the i-th.
  template <class FaceAt>
  void points(std::size_t count, FaceAt&& faceAt) {
    write(count, [&faceAt](std::size_t from, std::size_t to, char* text) {
      for (std::size_t i = from; i != to; ++i) {
        const FaceRecord record = faceAt(i).record();
        text = pointLines(text, record, trianglesOf(record));
      }
      return text;
    });
  }

  // The point lines of the faces `begin` to `end`, held one after the other.
  void points(const FaceCorners* begin, const FaceCorners* end) {
    points(static_cast<std::size_t>(end - begin),
           [begin](std::size_t i) -> const FaceCorners& { return begin[i]; });
  }

  // Puts everything written so far into the document.
  void finish() {
    for (const Deferred& deferred : deferred_) {
      switch (deferred.kind) {
        case Deferred::kText:
          out_.write(deferred.text);
          break;
        case Deferred::kHead:
          writeGroupHead(out_, deferred.color);
          break;
        case Deferred::kPointsStart:
          writeGroupPointsStart(out_);
          break;
        case Deferred::kTail:
          writeGroupTail(out_, deferred.color);
          break;
      }
    }
    deferred_.clear();
  }

 private:
  // Text waiting for its turn.
  struct Deferred {
    enum Kind { kText, kHead, kPointsStart, kTail } kind;
    std::string_view text;  // the worker's, in one of the buffers
    std::int32_t color;
  };

  // Lines a round takes; a third of them are this thread's.
  static constexpr std::size_t kRound = 3072;
  static constexpr std::size_t kTheirs = kRound - kRound / 3;
  // Lines put into the document at a time.
  static constexpr std::size_t kPiece = 256;

  void defer(const Deferred& deferred) { deferred_.push_back(deferred); }

  // Writes the text of `count` items, format(from, to, text) writing that of items `from` to
  // `to` (at most kFaceChars an item) at `text` and returning its end.
  template <class Format>
  void write(std::size_t count, Format&& format) {
    auto writeHere = [&](std::size_t from, std::size_t to) {
      finish();
      for (std::size_t piece = from; piece != to;) {
        const std::size_t end = std::min(to, piece + kPiece);
        out_.commit(format(piece, end, out_.reserve(kFaceChars * (end - piece))));
        piece = end;
      }
    };
    std::size_t begin = 0;
    while (count - begin >= 2 * kLeastShared) {
      const std::size_t end = begin + std::min(count - begin, kRound);
      const std::size_t split = begin + (end - begin) / 3;
      // The buffer of the round before holds text still deferred.
      std::unique_ptr<char[]>& buffer = buffers_[round_++ % 2];
      // Room for the longest lines, of which only the part written is ever touched.
      if (buffer == nullptr) buffer.reset(new char[kTheirs * kFaceChars]);
      char* text = buffer.get();
      worker_.inParallel([&] { text = format(split, end, text); },
                         [&] { writeHere(begin, split); });
      defer({Deferred::kText,
             std::string_view(buffer.get(), static_cast<std::size_t>(text - buffer.get())), 0});
      begin = end;
    }
    if (begin != count) writeHere(begin, count);
  }

  OutputBuffer& out_;
  Worker& worker_;
  std::unique_ptr<char[]> buffers_[2];
  std::size_t round_ = 0;
  std::vector<Deferred> deferred_;
};

// Writes the group of `color` from its `count` faces, faceAt(i) giving the i-th in file order,
// each read whole: both passes of the color would find exactly these faces, and the index list
// follows from their count. Leaves the face record as the color's point pass leaves it, for
// the passes after these.
template <class FaceAt>
void writeGroup(SharedWriter& lines, DxfScanner& dxf, std::int32_t color, std::size_t count,
                FaceAt&& faceAt, ColorGroupsResult& groups) {
  std::int64_t triangles = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const FaceRecord face = faceAt(i).record();
    triangles += trianglesOf(face);
    updateHeights(groups.halfSize, face);
  }
  lines.head(color);
  lines.indexLines(triangles);
  lines.pointsStart();
  lines.points(count, faceAt);
  lines.tail(color);
  groups.triangles += triangles;
  dxf.setFace(faceAt(count - 1).record());
}

// Writes every color's group from the corners the survey kept in its index, so that the
// drawing is not read again. Each face's corner values all hold numbers: both passes of a
// color would find exactly its faces as kept.
void writeKept(DxfScanner& dxf, const FaceIndex& index, const ColorTable& colors, OutputBuffer& out,
               ColorGroupsResult& groups) {
  const std::vector<FaceCorners>& corners = index.corners();
  // The faces of each color, as numbers in file order, the colors one after the other.
  std::vector<std::size_t> start(FaceIndex::kColors + 1);
  for (std::size_t appearance = 0; appearance < FaceIndex::kColors; ++appearance) {
    start[appearance + 1] =
        start[appearance] + static_cast<std::size_t>(index.faceCount(appearance));
  }
  std::vector<std::uint32_t> order(corners.size());
  {
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    std::uint32_t face = 0;
    index.forEach([&](std::size_t appearance, std::int64_t, std::int32_t) {
      order[next[appearance]++] = face++;
      return true;
    });
  }

  Worker worker;
  SharedWriter lines(out, worker);
  for (const ColorRecord& record : colors) {
    const std::int32_t color = record.color;
    const int found = index.appearanceOf(color);
    if (found < 0) continue;
    const auto appearance = static_cast<std::size_t>(found);
    const std::uint32_t* faces = order.data() + start[appearance];
    const std::size_t count = start[appearance + 1] - start[appearance];
    if (count == 0) continue;
    writeGroup(
        lines, dxf, color, count,
        [&](std::size_t i) -> const FaceCorners& { return corners[faces[i]]; }, groups);
    if (out.failed()) break;
  }
  dxf.setLineNo(index.endLine());
}

// A face whose corner values all hold numbers reads the same whatever was read before it, so
// the faces of several colors are read in one sweep through the drawing, each once: both passes
// of a color would find exactly these faces, and the index list follows from their count.
// False, with nothing written and the face record as it was, when a face does not read whole:
// then only the passes in their order can tell what it holds.
bool writeGathered(DxfScanner& dxf, DxfScanner* helper, Worker& worker, const FaceIndex& index,
                   const ColorTable& colors, std::size_t first, std::size_t count,
                   OutputBuffer& out, ColorGroupsResult& groups) {
  Gathering gathering(index, colors, first, count);
  const FaceRecord before = dxf.face();
  if (!gathering.read(dxf, helper, worker)) {
    dxf.setFace(before);
    return false;
  }

  SharedWriter lines(out, worker);
  for (std::size_t slot = first; slot < first + count; ++slot) {
    const std::int32_t color = colors[slot].color;
    auto appearance = static_cast<std::size_t>(index.appearanceOf(color));
    const FaceCorners* begin = gathering.begin(appearance);
    const FaceCorners* end = gathering.end(appearance);
    if (begin == end) continue;
    writeGroup(
        lines, dxf, color, static_cast<std::size_t>(end - begin),
        [begin](std::size_t i) -> const FaceCorners& { return begin[i]; }, groups);
  }
  dxf.setLineNo(index.endLine());
  return true;
}

// A color with more faces than fit the gathering memory, whose corner values all hold numbers:
// a first sweep counts its triangles (and its heights), then its faces are read and written a
// memoryful at a time, each half of a sweep on a thread of its own where there are two. False,
// with nothing written and the face record as it was, when a face does not read whole in the
// first sweep. A face that stops reading whole later (the drawing changed in between) leaves
// `failed` pointing at the scanner that read it, positioned where it stopped.
bool writeLargeColor(DxfScanner& dxf, DxfScanner* helper, Worker& worker, const FaceIndex& index,
                     std::int32_t color, OutputBuffer& out, ColorGroupsResult& groups,
                     DxfScanner*& failed) {
  const auto appearance = static_cast<std::size_t>(index.appearanceOf(color));
  const auto faces = static_cast<std::size_t>(index.faceCount(appearance));
  const FaceRecord before = dxf.face();
  // Reads faces `from` to `to`, the later half on the helper's thread.
  auto readShared = [&](std::size_t from, std::size_t to, auto&& onFirstHalf, auto&& onSecondHalf) {
    if (helper == nullptr || to - from < 2 * kLeastShared) {
      bool read = readColorFaces(dxf, index, appearance, from, to, onFirstHalf);
      if (!read) failed = &dxf;
      return read;
    }
    const std::size_t half = from + (to - from) / 2;
    bool first = false;
    bool second = false;
    worker.inParallel(
        [&] { second = readColorFaces(*helper, index, appearance, half, to, onSecondHalf); },
        [&] { first = readColorFaces(dxf, index, appearance, from, half, onFirstHalf); });
    if (!first) {
      failed = &dxf;
    } else if (!second) {
      failed = helper;
    }
    return first && second;
  };

  // The first sweep reads only what tells the triangles; the heights come with the faces.
  std::int64_t tallies[2] = {0, 0};
  auto tally = [](std::int64_t& triangles) {
    return [&triangles](std::size_t, DxfScanner& reader) {
      int faceTriangles = 0;
      if (!reader.readCornersForCount(faceTriangles) || !reader.cornersComplete()) return false;
      triangles += faceTriangles;
      return true;
    };
  };
  if (!readShared(0, faces, tally(tallies[0]), tally(tallies[1]))) {
    failed = nullptr;
    dxf.setFace(before);
    return false;
  }
  const std::int64_t triangles = tallies[0] + tallies[1];

  SharedWriter lines(out, worker);
  lines.head(color);
  lines.indexLines(triangles);
  lines.pointsStart();
  const std::size_t memoryful = index.cornerBudget() / sizeof(FaceCorners);
  std::vector<FaceCorners> gathered(std::min(memoryful, faces));
  std::int32_t halfSizes[2] = {groups.halfSize, groups.halfSize};
  for (std::size_t from = 0; from < faces; from += gathered.size()) {
    const std::size_t to = std::min(faces, from + gathered.size());
    auto keep = [&](std::int32_t& halfSize) {
      return [&](std::size_t ordinal, DxfScanner& reader) {
        if (!reader.readCorners() || !reader.cornersComplete()) return false;
        updateHeights(halfSize, reader.face());
        gathered[ordinal - from] = FaceCorners(reader.face());
        return true;
      };
    };
    if (!readShared(from, to, keep(halfSizes[0]), keep(halfSizes[1]))) return true;
    lines.points(gathered.data(), gathered.data() + (to - from));
  }
  // The height only ever rises to a larger whole part, whatever the order of the faces.
  groups.halfSize = std::max(halfSizes[0], halfSizes[1]);
  lines.tail(color);
  groups.triangles += triangles;
  dxf.setFace(gathered[(faces - 1) % gathered.size()].record());
  dxf.setLineNo(index.endLine());
  return true;
}

// A second scanner of the drawing for reading faces on another thread, when the drawing can
// be read twice at once and is still the one indexed.
std::unique_ptr<DxfScanner> helperScanner(DxfScanner& dxf, const FaceIndex& index) {
  std::unique_ptr<ByteSource> source = dxf.reopen();
  if (source == nullptr) return nullptr;
  auto helper = std::make_unique<DxfScanner>();
  helper->open(std::move(source));
  if (helper->stamp() != index.stamp()) return nullptr;
  return helper;
}

}  // namespace

void updateHeight(std::int32_t& halfSize, float z) {
  if (static_cast<double>(halfSize) < z) {
    constexpr double kBeyondInt32 = 2147483648.0;
    halfSize =
        z >= kBeyondInt32 ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(z);
  }
}

ColorGroupsResult writeColorGroups(DxfScanner& dxf, const ColorTable& colors,
                                   std::string_view dxfPath, OutputBuffer& out,
                                   const FaceIndex* index) {
  ColorGroupsResult groups;
  FaceReach reach(dxf, index);
  bool gather = true;
  std::unique_ptr<DxfScanner> helper;
  std::unique_ptr<Worker> worker;
  bool helperTried = false;
  if (reach.indexed() && reach.index().keepsCorners()) {
    writeKept(dxf, reach.index(), colors, out, groups);
    if (out.failed()) groups.failure = Failure::WriteFailed;
    return groups;
  }
  for (std::size_t slot = 0; slot < colors.size();) {
    // Every color of the table is one the survey found, and so has faces in the index.
    const bool indexed = reach.indexed() && reach.index().appearanceOf(colors[slot].color) >= 0;
    if (indexed && gather) {
      std::size_t count = gatherableColors(reach.index(), colors, slot);
      if (count == 0) {
        if (!helperTried) {
          helperTried = true;
          helper = helperScanner(dxf, reach.index());
          worker = std::make_unique<Worker>();
        }
        DxfScanner* failed = nullptr;
        if (writeLargeColor(dxf, helper.get(), *worker, reach.index(), colors[slot].color, out,
                            groups, failed)) {
          if (failed != nullptr) return cornerMismatch(*failed, dxfPath, out);
          ++slot;
          if (out.failed()) break;
          continue;
        }
        gather = false;
      }
      if (count != 0) {
        if (!helperTried) {
          helperTried = true;
          helper = helperScanner(dxf, reach.index());
          worker = std::make_unique<Worker>();
        }
        if (writeGathered(dxf, helper.get(), *worker, reach.index(), colors, slot, count, out,
                          groups)) {
          slot += count;
          if (out.failed()) break;
          continue;
        }
        gather = false;  // each color's passes, in their order, tell what the faces hold
      }
    }
    ColorGroupsResult color =
        writeColor(reach, indexed, colors[slot].color, dxfPath, out, dxf, groups);
    if (color.failure == Failure::CornerMismatch) return color;
    if (!color) {
      static_cast<Result&>(groups) = color;
      return groups;
    }
    ++slot;
    // A full disk shows at the first block that does not fit: no use reading on.
    if (out.failed()) break;
  }
  if (out.failed()) groups.failure = Failure::WriteFailed;
  return groups;
}

}  // namespace facetor
