// Arbitrary bytes as the settings file beside the executable: opened and read as a run does,
// and its material texts given to a drawing that uses the built-in colors and a few others.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/line_reader.h"
#include "materials/color_table.h"
#include "materials/pseudo_random.h"
#include "scratch_dir.h"
#include "settings/settings.h"

namespace {

using facetor::fuzzing::readBytes;
using facetor::fuzzing::ScratchDir;
using facetor::fuzzing::writeBytes;

const std::vector<std::int32_t> kColors = {-1, 0, 1, 2, 5, 7, 12, 13, 100, 254, 255};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string settingsPath = ScratchDir::get().file("facetor.cfg");
  writeBytes(settingsPath, bytes);

  // One reader for every input, as a fresh one per input costs more than the reading: its
  // block is a large allocation, which the sanitizer maps and unmaps each time.
  static facetor::LineReader file(facetor::LineReader::kWholeLines);
  FACETOR_FUZZ_CHECK(facetor::openSettings(settingsPath, file));
  const facetor::SettingsFile settings = facetor::readSettings(file);
  FACETOR_FUZZ_CHECK(!file.isOpen());
  FACETOR_FUZZ_CHECK(settings.available);

  // A material never holds a line end or the comment that followed it.
  for (const std::optional<std::string>& material : settings.materials) {
    if (material) FACETOR_FUZZ_CHECK(material->find_first_of("\n#") == std::string::npos);
  }

  // Given to the colors in use, the texts keep every color in its record and replace exactly
  // the materials of the colors they name.
  facetor::PseudoRandom random;
  random.seed(1);
  const facetor::ColorTable built = facetor::buildMaterials(kColors, random);
  facetor::ColorTable table = built;
  facetor::overrideMaterials(table, settings.materials);
  FACETOR_FUZZ_CHECK(table.size() == kColors.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::int32_t color = kColors[i];
    FACETOR_FUZZ_CHECK(table[i].color == color);
    const std::optional<std::string>* given =
        color >= 0 ? &settings.materials[static_cast<std::size_t>(color)] : nullptr;
    FACETOR_FUZZ_CHECK(table[i].material ==
                       (given != nullptr && *given ? **given : built[i].material));
  }

  // A settings file is only ever read.
  FACETOR_FUZZ_CHECK(readBytes(settingsPath) == bytes);
  return 0;
}
