// dxf2x3d [--memory] DRAWING.dxf OUTPUT.x3d: converts a drawing with the facetor library, from
// its file or, with --memory, from its bytes read into memory first.
#include <facetor/facetor.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
  const bool fromMemory = argc == 4 && std::string_view(argv[1]) == "--memory";
  if (argc != (fromMemory ? 4 : 3)) return 2;
  const std::string drawing = argv[argc - 2];
  const char* output = argv[argc - 1];

  facetor::StringSink document;
  facetor::ConversionOptions options;  // the defaults: scale box, rotation, built-in materials
  options.randomSeed = 2024;
  facetor::ConversionResult result;
  if (fromMemory) {
    std::ifstream file(drawing, std::ios::binary);
    if (!file) {
      std::cerr << "cannot read " << drawing << '\n';
      return 1;
    }
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    result = facetor::convertDrawing(bytes, drawing, document, options);
  } else {
    result = facetor::convertDrawing(drawing, document, options);
  }
  if (!result) {
    std::cerr << facetor::describe(result, drawing) << '\n';
    return 1;
  }
  std::ofstream(output, std::ios::binary) << document.text;
  std::cout << result.triangles << " triangles from " << result.linesParsed << " lines\n";
}
