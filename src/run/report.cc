/*
 * Composes the message texts of a run and shows them in the platform's message boxes. A failed
 * Result goes through failureMessage(), which picks the fixed texts and lays them out with
 * composeReport(); reportFailure() shows that text with its notes, while describe() returns it
 * without a box. showReport() serves callers that choose their own texts and icon.
 */
#include "run/report.h"

#include <charconv>
#include <string>

namespace facetor {
namespace {

void appendNumber(std::string& out, std::int32_t number) {
  // The longest value, -2147483648, takes 11 characters, so the conversion always fits. to_chars
  // writes no terminating null, hence the append up to result.ptr.
  char digits[16];
  auto result = std::to_chars(digits, digits + sizeof digits, number);
  out.append(digits, result.ptr);
}

}  // namespace

std::string composeReport(std::string_view text1, std::string_view text2, std::int32_t number1,
                          std::string_view text3, std::string_view text4, std::int32_t number2) {
  std::string message;
  message.append(text1).append(text2);
  if (number1 != 0) {
    appendNumber(message, number1);
    message += '\n';
  }
  message.append(text3).append(text4);
  if (number2 != 0) appendNumber(message, number2);
  return message;
}

int showReport(Platform& platform, IconKind icon, std::string_view text1, std::string_view text2,
               std::int32_t number1, std::string_view text3, std::string_view text4,
               std::int32_t number2, std::string_view notes) {
  std::string text = composeReport(text1, text2, number1, text3, text4, number2);
  return platform.messageBox(icon, text.append(notes), std::string(kCaption));
}

Message failureMessage(const Result& result, std::string_view dxfPath, std::string_view x3dPath) {
  const std::int32_t number = result.number;
  const std::int32_t line = result.line;
  auto error = [](std::string text) { return Message{IconKind::Error, std::move(text)}; };
  // Where the reader of any layout stopped: the line, or the byte of a binary drawing.
  auto at = [&](std::string_view text, std::string_view path, std::int32_t shown) {
    // A negative byteOffset means the position is a line number. A byte offset is appended
    // separately because composeReport() would leave out an offset of 0.
    if (result.byteOffset < 0) return error(composeReport(text, "", shown, path, msg::kLine, line));
    std::string message = composeReport(text, "", shown, path, msg::kByte, 0);
    return error(message + std::to_string(result.byteOffset));
  };
  switch (result.failure) {
    case Failure::None:
      break;
    case Failure::CantOpenDxf:
      return error(composeReport(msg::kCantOpenDxf, dxfPath, 0, "", "", 0));
    case Failure::ColorAbove255:
      return error(composeReport(msg::kColorAbove255, "", number, dxfPath, msg::kLine, line));
    case Failure::WrongColorCode:
      return error(composeReport(msg::kWrongColorCode, msg::kShouldBe62, number, dxfPath,
                                 msg::kLine, line));
    case Failure::NotDxf:
      return error(
          composeReport(msg::kNotDxf, msg::kCheckNameFormat, 0, dxfPath, msg::kLineColon, line));
    case Failure::CornerMismatch:
      return error(
          composeReport(msg::kWrongCorners, msg::kCornerCodes, number, dxfPath, msg::kLine, line));
    case Failure::CountMismatch:
      // Here the line comes first and the color index last, and neither path is named.
      return error(
          composeReport(msg::kCountMismatch, msg::kCountLine, line, msg::kColorIndex, "", number));
    case Failure::TooManyColors:
      return error(composeReport(msg::kTooManyColors, "", number, dxfPath, msg::kLine, line));
    case Failure::WriteFailed:
      // The only failure that names the document instead of the drawing.
      return error(composeReport(msg::kCantWriteX3d, msg::kWriteFailed, 0, x3dPath, "", 0));
    case Failure::BadGroupCode:
      return at(msg::kBadGroupCode, dxfPath, 0);
    case Failure::CutPair:
      return at(msg::kCutPair, dxfPath, 0);
    case Failure::UnknownBlock:
      return at(msg::kUnknownBlock, dxfPath, 0);
    case Failure::RecursiveBlock:
      return at(msg::kRecursiveBlock, dxfPath, 0);
    case Failure::TooManyTriangles:
      // The number is passed on so that it follows the limitation text; the other failures
      // reported through at() pass 0 and show none.
      return at(msg::kTooManyTriangles, dxfPath, number);
    case Failure::NoFaces:
      return at(msg::kNoFaces, dxfPath, 0);
  }
  // Failure::None ends up here, giving an empty text that callers can tell from a failure.
  return {IconKind::Information, ""};
}

int reportFailure(Platform& platform, const Result& result, std::string_view dxfPath,
                  std::string_view x3dPath, std::string_view notes) {
  Message message = failureMessage(result, dxfPath, x3dPath);
  return platform.messageBox(message.icon, message.text.append(notes), std::string(kCaption));
}

std::string describe(const Result& result, std::string_view dxfPath) {
  // With no document path given, the text of a failed write ends after its fixed part.
  return failureMessage(result, dxfPath, "").text;
}

}  // namespace facetor
