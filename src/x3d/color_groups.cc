#include "x3d/color_groups.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "parallel/ordered_pieces.h"
#include "parallel/worker.h"
#include "x3d/group_text.h"

namespace facetor {
namespace {

// The most threads that write the groups' lines: this one hands the document to the system
// besides, which takes about as long as formatting its lines on two more.
constexpr unsigned kMostLineThreads = 4;

// Writes the groups' long runs of lines on several threads, in pieces that any thread takes
// when it is free (OrderedPieces): this thread writes the piece due straight into the document,
// and puts the workers' in after it, so that all finish together also while this thread hands
// the document to its sink. The texts around the runs wait their turn. `worker` also makes
// the shared index text; `workers` (`worker` first) make the pieces.
class SharedLines {
 public:
  SharedLines(OutputBuffer& out, Worker& worker, std::span<Worker* const> workers,
              const DrawnPoints* drawn)
      : out_(out),
        worker_(worker),
        workers_(workers),
        drawn_(drawn),
        pieces_(kPiece * kLineChars) {}
  ~SharedLines() { finish(); }
  SharedLines(const SharedLines&) = delete;
  SharedLines& operator=(const SharedLines&) = delete;

  // The texts around a color group's lines.
  void head(std::int32_t color) { deferred_.push_back({Deferred::kHead, {}, color}); }
  void pointsStart() { deferred_.push_back({Deferred::kPointsStart, {}, 0}); }
  void tail(std::int32_t color) { deferred_.push_back({Deferred::kTail, {}, color}); }

  // The index lines of `count` triangles, the first numbered `first`. Every group's lines start
  // alike: those of the first kSharedIndexTriangles triangles are made once, into a text that
  // the groups take them from as they stand.
  void indexLines(std::int64_t first, std::int64_t count) {
    const std::int64_t end = first + count;
    const std::int64_t shared = std::min(end, kSharedIndexTriangles);
    if (first < shared) {
      const char* text = sharedIndexText(shared);
      const std::int64_t from = indexTextOffset(first);
      deferred_.push_back(
          {Deferred::kText,
           std::string_view(text + from, static_cast<std::size_t>(indexTextOffset(shared) - from)),
           0});
      first = shared;
    }
    if (first == end) return;
    constexpr auto kPieceTriangles = static_cast<std::int64_t>(kPiece);
    write(static_cast<std::size_t>((end - first + kPieceTriangles - 1) / kPieceTriangles),
          kIndexLineChars, [first, end](std::size_t piece, char* text, std::int32_t&) {
            const std::int64_t from = first + static_cast<std::int64_t>(piece) * kPieceTriangles;
            return indexLinesOf(from, std::min(end, from + kPieceTriangles), text);
          });
  }

  // The point lines of `chunk`'s triangles. Those of lasting chunks wait for the chunks after
  // them, so that the threads share a whole pass rather than hand over at every chunk; the
  // others are written before this returns.
  void points(const TriangleChunk& chunk) {
    for (std::int64_t from = 0; from < chunk.count; from += kPiece) {
      const std::int64_t to = std::min(chunk.count, from + static_cast<std::int64_t>(kPiece));
      pointPieces_.push_back(
          {chunk.corners + TriangleChunk::kFloats * static_cast<std::size_t>(from),
           static_cast<std::size_t>(to - from)});
    }
    if (!chunk.lasting) writePoints();
  }

  // Writes the point lines that wait.
  void writePoints() {
    if (pointPieces_.empty()) return;
    write(pointPieces_.size(), kTriangleChars,
          [this](std::size_t piece, char* text, std::int32_t& halfSize) {
            const PointPiece& points = pointPieces_[piece];
            return pointLines(text, points.triangles, points.count, halfSize, drawn_);
          });
    pointPieces_.clear();
  }

  // The height of every corner written, as raiseHeight tells it.
  std::int32_t halfSize() const {
    return *std::max_element(std::begin(halfSizes_), std::end(halfSizes_));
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
  // Triangles whose index lines are made once for all groups: some 1.6 MB of text, within one
  // large page.
  static constexpr std::int64_t kSharedIndexTriangles = std::int64_t{1} << 16;

  // The index lines of triangles `from` to `to` written at `text`; returns their end. Only
  // their bytes are touched: the counter's room beyond a line is taken from the lines after it,
  // and the last line is put together aside.
  static char* indexLinesOf(std::int64_t from, std::int64_t to, char* text) {
    if (from == to) return text;
    IndexLineCounter lines(from);
    for (std::int64_t k = from; k + 1 != to; ++k) text = lines.next(text);
    char last[kIndexLineChars];
    const auto length = static_cast<std::size_t>(lines.next(last) - last);
    std::memcpy(text, last, length);
    return text + length;
  }

  // The index text of every group, made up to triangle `triangles` (at most
  // kSharedIndexTriangles), on two threads where that is long. It only grows, so that the text
  // already handed out stays as it is.
  const char* sharedIndexText(std::int64_t triangles) {
    if (!indexText_) {
      indexText_ =
          LargeBuffer<char>(static_cast<std::size_t>(indexTextOffset(kSharedIndexTriangles)));
    }
    char* text = indexText_.get();
    const std::int64_t from = indexTriangles_;
    if (triangles > from) {
      if (triangles - from >= static_cast<std::int64_t>(2 * kLeastShared)) {
        const std::int64_t split = from + (triangles - from) / 2;
        worker_.inParallel([&] { indexLinesOf(split, triangles, text + indexTextOffset(split)); },
                           [&] { indexLinesOf(from, split, text + indexTextOffset(from)); });
      } else {
        indexLinesOf(from, triangles, text + indexTextOffset(from));
      }
      indexTriangles_ = triangles;
    }
    return text;
  }

  // The triangles of a piece of point lines.
  struct PointPiece {
    const float* triangles;
    std::size_t count;
  };

  // Text waiting for its turn.
  struct Deferred {
    enum Kind { kText, kHead, kPointsStart, kTail } kind;
    std::string_view text;  // the shared index text's
    std::int32_t color;
  };

  // Below this many index lines a second thread costs more than it saves.
  static constexpr std::size_t kLeastShared = 512;
  // Triangles a piece takes.
  static constexpr std::size_t kPiece = 256;
  // The most a triangle's lines take, of index lines or of point lines.
  static constexpr std::size_t kLineChars = std::max(kIndexLineChars, kTriangleChars);

  // Writes the text of `pieces` pieces after what waits, format(piece, text, halfSize) writing
  // that of piece `piece` (at most kPiece triangles, `chars` a triangle) at `text` and
  // returning its end.
  template <class Format>
  void write(std::size_t pieces, std::size_t chars, Format&& format) {
    // This thread's text goes straight into the document.
    auto writeHere = [&](std::size_t piece) {
      out_.commit(format(piece, out_.reserve(chars * kPiece), halfSizes_[0]));
    };
    // A single piece is not worth a hand-over.
    if (pieces == 1) {
      finish();
      writeHere(0);
      return;
    }
    // What waits (as a group's index text, handed to the system) goes in while the worker
    // makes the first pieces.
    pieces_.run(
        workers_, pieces, [this] { finish(); }, writeHere,
        [&](std::size_t piece, char* text, int thread) {
          return format(piece, text, halfSizes_[thread]);
        },
        [this](std::string_view text) { out_.write(text); });
  }

  OutputBuffer& out_;
  Worker& worker_;
  std::span<Worker* const> workers_;
  const DrawnPoints* drawn_;
  OrderedPieces pieces_;
  // In large pages, touched only as far as the longest group's lines reach.
  LargeBuffer<char> indexText_;
  std::int64_t indexTriangles_ = 0;  // the triangles whose lines indexText_ holds
  std::vector<Deferred> deferred_;
  std::vector<PointPiece> pointPieces_;            // the point lines waiting to be written
  std::int32_t halfSizes_[kMostLineThreads] = {};  // this thread's and each worker's
};

ColorGroupsResult cornerMismatch(const PassEnd& end, std::string_view dxfPath, OutputBuffer& out) {
  out.write("</Transform><!-- wholeObject End -->\r\n\r\n<!-- Wrong COORDS|VERTICES code ");
  out.writeInt(end.number);
  out.write(" -->\r\n<!-- ");
  out.write(dxfPath);
  out.write(", line ");
  out.writeInt(end.line);
  out.write(" -->\r\n");
  ColorGroupsResult result;
  static_cast<Result&>(result) = end;
  return result;
}

// Widens `box` to every corner of `chunk`.
void addCorners(CornerBox& box, const TriangleChunk& chunk) {
  const float* end = chunk.corners + TriangleChunk::kFloats * static_cast<std::size_t>(chunk.count);
  for (const float* corner = chunk.corners; corner != end; corner += 3) box.addCorner(corner);
}

void raiseHeights(std::int32_t& halfSize, const TriangleChunk& chunk) {
  const std::size_t floats = TriangleChunk::kFloats * static_cast<std::size_t>(chunk.count);
  for (std::size_t z = 2; z < floats; z += 3) raiseHeight(halfSize, chunk.corners[z]);
}

// One color's group from its two passes, each counting the triangles it gives. Fails as
// writeColorGroups does, before the color's triangles are added to `groups`.
ColorGroupsResult writeColor(FaceSource& faces, std::int32_t color, std::string_view dxfPath,
                             Worker& worker, SharedLines& lines, OutputBuffer& out,
                             ColorGroupsResult& groups, CornerBox* measured) {
  std::int64_t indexTriangles = 0;
  bool opened = false;
  PassEnd end = faces.pass(color, Pass::Index, worker, [&](const TriangleChunk& chunk) {
    if (chunk.count == 0) return;
    if (!opened) {
      opened = true;
      lines.head(color);
    }
    if (chunk.corners != nullptr) raiseHeights(groups.halfSize, chunk);
    lines.indexLines(indexTriangles, chunk.count);
    indexTriangles += chunk.count;
  });
  if (end.failure == Failure::None) {
    if (opened) lines.pointsStart();
    std::int64_t pointTriangles = 0;
    end = faces.pass(color, Pass::Points, worker, [&](const TriangleChunk& chunk) {
      pointTriangles += chunk.count;
      if (opened) {
        lines.points(chunk);
        if (measured != nullptr) addCorners(*measured, chunk);
      } else {
        raiseHeights(groups.halfSize, chunk);
      }
    });
    lines.writePoints();
    if (end.failure == Failure::None) {
      if (opened) lines.tail(color);
      ColorGroupsResult result;
      if (pointTriangles != indexTriangles) {
        result.failure = Failure::CountMismatch;
        result.number = color;
        result.line = end.lineCount;
      } else {
        groups.triangles += pointTriangles;
      }
      return result;
    }
  }
  lines.finish();
  return cornerMismatch(end, dxfPath, out);
}

}  // namespace

ColorGroupsResult writeColorGroups(FaceSource& faces, const ColorTable& colors,
                                   std::string_view dxfPath, OutputBuffer& out,
                                   const DrawnPoints* drawn,
                                   const std::function<void(const Progress&)>& progress,
                                   CornerBox* measured) {
  ColorGroupsResult groups;
  Worker worker;
  // Further workers for the lines, where there are processors for them.
  std::vector<std::unique_ptr<Worker>> more(
      std::clamp(processorsAvailable(), 2u, kMostLineThreads) - 2);
  std::vector<Worker*> workers = {&worker};
  for (std::unique_ptr<Worker>& helper : more) {
    helper = std::make_unique<Worker>();
    workers.push_back(helper.get());
  }
  SharedLines lines(out, worker, workers, drawn);
  Progress now;
  now.colorCount = static_cast<std::int32_t>(colors.size());
  for (const ColorRecord& record : colors) {
    if (progress) {
      now.color = record.color;
      ++now.colorNumber;
      progress(now);
    }
    ColorGroupsResult color =
        writeColor(faces, record.color, dxfPath, worker, lines, out, groups, measured);
    if (!color) {
      if (color.failure == Failure::CornerMismatch) return color;
      static_cast<Result&>(groups) = color;
      break;
    }
    // A full disk shows at the first block that does not fit: no use reading on.
    if (out.failed()) break;
  }
  lines.finish();
  groups.halfSize = std::max(groups.halfSize, lines.halfSize());
  if (groups && out.failed()) groups.failure = Failure::WriteFailed;
  return groups;
}

}  // namespace facetor
