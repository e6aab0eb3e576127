// dxf2x3d DRAWING.dxf OUTPUT.x3d: converts a drawing with the facetor library.
#include <facetor/facetor.h>

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  facetor::StringSink document;
  facetor::ConversionOptions options;  // no settings file: default switches and materials
  options.randomSeed = 2024;
  facetor::ConversionResult result = facetor::convertDrawing(argv[1], document, options);
  if (!result) {
    std::cerr << facetor::describe(result, argv[1]) << '\n';
    return 1;
  }
  std::ofstream(argv[2], std::ios::binary) << document.text;
  std::cout << result.triangles << " triangles from " << result.linesParsed << " lines\n";
}
