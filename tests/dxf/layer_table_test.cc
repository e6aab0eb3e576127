#include "dxf/layer_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace facetor {
namespace {

// Names looked up again and again, in any case, short and long, many of them sharing a slot of
// the names looked up lately, get the numbers a plain table of names gives them.
TEST(LayerTable, NamesGetTheNumbersOfAPlainTable) {
  std::mt19937 random(11);
  std::vector<std::string> names = {"", "0", "L0", "l0", "L1", "A0", "WALLS", "walls"};
  for (std::size_t length = 18; length < 28; ++length) names.push_back(std::string(length, 'x'));
  for (int i = 0; i < 40; ++i)
    names.push_back(std::string("N").append(std::to_string(random() % 30)));
  LayerTable table;
  NameMap plainIds{{"0", 0}};
  std::vector<int> plainEntries(1);
  for (int i = 0; i < 20000; ++i) {
    std::string name = names[random() % names.size()];
    if (random() % 4 == 0) {
      for (char& c : name) c = static_cast<char>(random() % 2 ? upperAscii(c) : c);
    }
    ASSERT_EQ(table.idOf(name), findOrAdd(plainIds, plainEntries, name)) << name;
  }
}

}  // namespace
}  // namespace facetor
