/*
 * Produces a complete X3D document as text, from XML declaration to summary comment, for one
 * drawing's faces. writeX3dDocument sends everything in document order through one OutputBuffer
 * over the sink: the head, the material prototypes, the color groups, then the tail. The outcome
 * of the color groups decides how the document ends: only on success do the scene tail and closing
 * tags follow. Text from outside that lands in an attribute, the drawing's path, passes through
 * escapeAttribute first, while debugBits turns the options into the digits of the head comment.
 */
#include "x3d/document.h"

#include <cstdint>

#include "x3d/color_groups.h"
#include "x3d/drawn_scene.h"
#include "x3d/output_buffer.h"
#include "x3d/scene_tail.h"

namespace facetor {
namespace {

// Three clock fields of two digits each, joined by `separator`: HH:MM:SS or MM/DD/YY.
std::string clockText(int first, int second, int third, char separator) {
  std::string text;
  for (int field : {first, second, third}) {
    if (!text.empty()) text += separator;
    // Keeps the field within 0 to 99 so that exactly two digits come out: the year 1970 gives 70.
    // The remainder of a negative number is negative in C++, so -5 stays -5 here and the next line
    // makes it 95.
    field %= 100;
    if (field < 0) field += 100;
    text += static_cast<char>('0' + field / 10);
    text += static_cast<char>('0' + field % 10);
  }
  return text;
}

// The length of the valid UTF-8 sequence of a character XML allows at the start of `text`,
// or 0.
std::size_t xmlCharLength(std::string_view text) {
  // The first byte is read without a length check, so `text` must not be empty; the loop in
  // escapeAttribute sees to that.
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
  std::size_t length = 0;
  // These bounds hold for the second byte only, where some lead bytes narrow the range; later
  // bytes are checked against the full 80 to BF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  // The length is tested first, so a sequence cut off by the end of the text is refused before its
  // missing bytes are read.
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  // U+FFFE and U+FFFF are no XML characters.
  if (lead == 0xEF && byte(1) == 0xBF && byte(2) >= 0xBE) return 0;
  return length;
}

}  // namespace

std::string debugBits(const ConversionOptions& options) {
  const std::optional<SettingsRecord>& file = options.settingsFile;
  std::string bits = "0001";
  // With no settings file, the scale box on and rotation off, the four bits added are 0, 0, 1, 0,
  // giving "00010010".
  for (bool on :
       {file.has_value(), file && file->headerSeen, file ? file->scaleBoxSwitch : options.scaleBox,
        file ? file->rotationSwitch : options.rotation}) {
    bits += on ? '1' : '0';
  }
  return bits;
}

std::string escapeAttribute(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  while (!text.empty()) {
    std::size_t length = xmlCharLength(text);
    if (length == 0) {
      escaped += '?';
      length = 1;
    } else if (length > 1) {
      escaped.append(text.substr(0, length));
    } else {
      switch (text[0]) {
        case '&':
          escaped += "&amp;";
          break;
        case '<':
          escaped += "&lt;";
          break;
        case '>':
          escaped += "&gt;";
          break;
        case '\'':
          escaped += "&apos;";
          break;
        case '"':
          escaped += "&quot;";
          break;
        // An XML parser turns a literal tab or line break in an attribute value into a space; a
        // character reference keeps it.
        case '\t':
          escaped += "&#9;";
          break;
        case '\n':
          escaped += "&#10;";
          break;
        case '\r':
          escaped += "&#13;";
          break;
        default:
          escaped += text[0];
          break;
      }
    }
    text.remove_prefix(length);
  }
  return escaped;
}

ConversionResult writeX3dDocument(FaceSource& faces, std::string_view dxfPath,
                                  const ColorTable& colors, const ConversionOptions& options,
                                  ByteSink& sink) {
  auto now = [&] {
    return options.localTime ? options.localTime() : LocalTime{1970, 1, 1, 0, 0, 0};
  };
  OutputBuffer out(sink);
  out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  out.write("<!DOCTYPE X3D PUBLIC \"ISO//Web3D//DTD X3D 3.0//EN\" \"");
  out.write(kX3dDtd);
  out.write("\">\r\n<X3D profile='Immersive' version='3.0' >\r\n<head>\r\n");
  // The clock is read once for the time and once more for the date.
  out.write("<meta name='ExportTime' content='");
  const LocalTime time = now();
  out.write(clockText(time.hour, time.minute, time.second, ':'));
  out.write("'/>\r\n<meta name='ExportDate' content='");
  const LocalTime date = now();
  out.write(clockText(date.month, date.day, date.year, '/'));
  out.write("'/>\r\n<meta name='OriginalFile' content='");
  out.write(escapeAttribute(dxfPath));
  out.write("'/>\r\n");
  const bool asDrawn = options.scene == Scene::AsDrawn;
  // The frame is needed before any face is written, because its centre goes into the head and its
  // offsets and decimals shape every point of the color groups.
  const DrawingFrame frame =
      asDrawn ? DrawingFrame::of(faces.box(), faces.origin()) : DrawingFrame{};
  if (asDrawn) writeDrawingCentre(out, frame);
  out.write("</head>\r\n<Scene>\r\n");
  out.write(kCreditLine);
  out.write("\r\n<!--  Contact \"");
  out.write(kContactAddress);
  out.write("\" with debug bits (x|x|x|v|c|a|b|r)= ");
  out.write(debugBits(options));
  out.write(" -->\r\n\r\n<NavigationInfo type='\"EXAMINE\" \"ANY\"' />\r\n\r\n");

  // Material texts go in as they are: each is a list of Material attributes.
  for (const ColorRecord& record : colors) {
    // The prototypes come before the color groups because X3D wants a prototype declared ahead of
    // its instances.
    out.write("<ProtoDeclare name='dxfColor");
    out.writeInt(record.color);
    out.write("'>\r\n<ProtoBody><Material containerField='material' ");
    out.write(record.material);
    out.write("/></ProtoBody></ProtoDeclare>\r\n");
  }
  out.write("<Transform DEF='wholeObject'>\r\n");

  ConversionResult result;
  CornerBox written;
  // A drawn scene takes its box from the frame below, so corners are measured only for the other
  // kind.
  const bool measure = options.measureBox && !asDrawn;
  ColorGroupsResult groups =
      writeColorGroups(faces, colors, dxfPath, out, asDrawn ? &frame.points : nullptr,
                       options.progress, measure ? &written : nullptr);
  // Taken after the passes over the faces, and on failure too, since the result reports it either
  // way.
  const std::int32_t lines = faces.lineCount();
  if (groups) {
    if (asDrawn) {
      writeDrawnSceneTail(out, frame, options.scaleBox, options.rotation);
    } else {
      writeSceneTail(out, groups.halfSize, options.scaleBox, options.rotation);
    }
    out.write("</Scene>\r\n</X3D>\r\n<!-- ");
    out.writeInt(lines);
    out.write(" lines of DXF parsed. Converted ");
    out.writeInt(groups.triangles);
    out.write(" polygons. -->\r\n");
  }
  // Copies just the Result part, the failure and its details, and must come before the final
  // check, which leaves an earlier failure in place.
  static_cast<Result&>(result) = groups;
  result.linesParsed = lines;
  result.triangles = groups.triangles;
  if (groups.triangles > 0 && asDrawn) {
    DrawingBox box;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      // The frame's bounds are relative to its centre, so adding the centre gives drawing
      // coordinates again: with corners from 10 to 30 the centre is 20 and low is -10, which gives
      // 10.
      box.low[axis] = frame.centre[axis] + frame.low[axis];
      box.high[axis] = frame.centre[axis] + frame.high[axis];
    }
    box.decimals = frame.points.decimals;
    result.box = box;
  } else if (groups.triangles > 0 && !written.empty()) {
    DrawingBox box;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      box.low[axis] = written.low[axis];
      box.high[axis] = written.high[axis];
    }
    result.box = box;
  }
  // What was written goes into the sink also after a failure; a failure of the pass is the
  // one reported, a write failure on top of it adds nothing.
  if (!out.finish() && result) result.failure = Failure::WriteFailed;
  return result;
}

}  // namespace facetor
