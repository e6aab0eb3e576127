/*
 * Follows a material from the random draw to the finished table. The first tests pin down how
 * formatComponent writes a scaled draw and which sequence PseudoRandom yields, and the
 * buildMaterials tests rest on both: their expected texts are those draws, formatted in order.
 * They also ask the generator for one more draw afterwards, which shows how many the table used
 * up. The override tests start from small hand-made tables and check that texts change while the
 * colors stay as they were.
 */
#include "materials/color_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "materials/pseudo_random.h"

namespace facetor {
namespace {

// The single-precision value of 1/32767 that turns a draw into a component value.
constexpr double kUnit = 32769.0 / 1073741824.0;

TEST(FormatComponent, KnownDraws) {
  struct Row {
    std::int32_t r;
    const char* text;
  };
  // The rows sit where the form changes. Draw 13 is 0.000397, which rounds to 0.00040 and loses
  // its last zero. 3276 is 0.09998 and rounds up to 0.1. 32603 is 0.994995 and stays 0.99, while
  // 32604 is 0.995026 and becomes "1.".
  const Row rows[] = {
      {0, "0."},     {1, "0.000031"}, {13, "0.0004"}, {3113, "0.095"},
      {3276, "0.1"}, {3277, "0.1"},      {10000, "0.31"}, {16384, "0.5"},
      {32603, "0.99"}, {32604, "1."},    {32767, "1."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.r);
    EXPECT_EQ(formatComponent(row.r * kUnit), row.text);
  }
}

TEST(FormatComponent, EveryDrawIsShortNonNegativeAndInItsForm) {
  for (std::int32_t r = 0; r <= PseudoRandom::kMax; ++r) {
    std::string text = formatComponent(r * kUnit);
    ASSERT_FALSE(text.empty()) << r;
    // The longest text belongs to the smallest draws: 1 gives 0.0000305, written "0.000031", which
    // is eight characters.
    ASSERT_LE(text.size(), 8u) << r << ": " << text;
    ASSERT_NE(text[0], '-') << r << ": " << text;
    ASSERT_NE(text.find('.'), std::string::npos) << r << ": " << text;
    if (r == 0) {
      ASSERT_EQ(text, "0.");
    } else if (r <= 32603) {
      // A plain decimal, as the X3D schema wants it, with at most two significant digits.
      ASSERT_EQ(text.compare(0, 2, "0."), 0) << r << ": " << text;
      // This also keeps out an exponent such as "3.1e-05", which a general number format would
      // choose for small draws.
      ASSERT_EQ(text.find_first_not_of("0123456789", 2), std::string::npos) << r << ": " << text;
      ASSERT_NE(text.back(), '0') << r << ": " << text;
      // Counts from the first digit that is not zero: in "0.000031" it is at 6, and 8 - 6 = 2. If
      // there is none, npos makes the unsigned difference size + 1, at least 3, so a nonzero draw
      // written as "0." fails too.
      ASSERT_LE(text.size() - text.find_first_not_of('0', 2), 2u) << r << ": " << text;
    } else {
      ASSERT_EQ(text, "1.") << r;
    }
  }
}

TEST(PseudoRandom, LinearCongruentialSequence) {
  // s = s * 214013 + 2531011 mod 2^32, draw = (s >> 16) & 32767. From seed 1 the first state
  // is 2745024, whose upper half is 41.
  PseudoRandom random;
  random.seed(1);
  // The second state is 3357800067, whose upper half is 51235; without its top bit that is 18467.
  for (std::int32_t expected : {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358}) {
    EXPECT_EQ(random.next(), expected);
  }
  // The state wraps modulo 2^32 and the draw keeps 15 bits.
  random.seed(0xffffffffu);
  EXPECT_EQ(random.next(), 35);  // (2531011 - 214013) >> 16
}

// Keeps the generator next to the table it filled, so that a test can go on drawing where
// buildMaterials stopped.
struct Built {
  ColorTable table;
  PseudoRandom random;
};

// Builds the table of `colors` (ascending) with the generator seeded with `seed`.
void build(Built& built, std::initializer_list<std::int32_t> colors, std::uint32_t seed) {
  built.random.seed(seed);
  built.table = buildMaterials(std::vector<std::int32_t>(colors), built.random);
}

TEST(BuildMaterials, BuiltInColorsDrawNothing) {
  Built built;
  // These thirteen colors have fixed texts, so the seed must not matter.
  build(built, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 1234);
  const char* expected[] = {
      "diffuseColor='0 0 0'",      "diffuseColor='.9 0 0'",     "diffuseColor='.9 .9 0'",
      "diffuseColor='0 .62 0'",    "diffuseColor='0 .9 .9'",    "diffuseColor='0 0 .9'",
      "diffuseColor='.9 0 .9'",    "diffuseColor='.77 .8 .85'", "diffuseColor='.13 .2 .36'",
      "diffuseColor='.77 .8 .85'", "diffuseColor='.81 0 0'",    "diffuseColor='.88 .04 .04'",
      "diffuseColor='.63 0 0'",
  };
  // The size is asserted because the loop below indexes the table.
  ASSERT_EQ(built.table.size(), 13u);
  for (std::size_t i = 0; i < 13; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(built.table[i].color, static_cast<std::int32_t>(i));
    EXPECT_EQ(built.table[i].material, expected[i]);
  }

  // A second generator with the same seed gives the draw that comes first; built.random still
  // gives it only if it was left alone.
  PseudoRandom fresh;
  fresh.seed(1234);
  EXPECT_EQ(built.random.next(), fresh.next());
}

TEST(BuildMaterials, OtherColorsDrawSixComponentsSlotBySlot) {
  // Seed 1 draws 41 18467 6334 26500 19169 15724, then 11478 29358 26962 24464 5705 28145.
  Built built;
  // 7 stands between colors that draw, so a draw wasted on it would shift the texts of 13.
  build(built, {-3, -1, 7, 13}, 1);
  ASSERT_EQ(built.table.size(), 4u);
  EXPECT_EQ(built.table[0].color, -3);
  // The draws fill diffuse first, then specular: 41 / 32767 = 0.00125 gives 0.0013, and the fourth
  // draw, 26500, gives 0.81. The shininess is fixed and takes no draw.
  EXPECT_EQ(built.table[0].material,
            "diffuseColor='0.0013 0.56 0.19' specularColor='0.81 0.59 0.48' shininess='.2'");
  EXPECT_EQ(built.table[1].color, -1);
  EXPECT_EQ(built.table[1].material,
            "diffuseColor='0.35 0.9 0.82' specularColor='0.75 0.17 0.86' shininess='.2'");
  EXPECT_EQ(built.table[2].material, "diffuseColor='.77 .8 .85'");
  EXPECT_EQ(built.table[3].color, 13);
  // Color 7 drew nothing, so color 13 takes the next six draws: 23281 16827 9961 491 2995
  // 11942; 4827 is left for the next draw.
  EXPECT_EQ(built.table[3].material,
            "diffuseColor='0.71 0.51 0.3' specularColor='0.015 0.091 0.36' shininess='.2'");
  // Three colors with six draws each use eighteen, so this is the nineteenth.
  EXPECT_EQ(built.random.next(), 4827);

  // The same seed gives the same materials.
  Built again;
  build(again, {-3, -1, 7, 13}, 1);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(again.table[i].material, built.table[i].material);
}

TEST(BuildMaterials, NoColorsGiveAnEmptyTable) {
  Built built;
  build(built, {}, 1);
  EXPECT_TRUE(built.table.empty());
  EXPECT_EQ(built.random.next(), 41);  // nothing was drawn
}

// The table the override tests start from: colors 2, 5 and 9.
ColorTable threeColors() { return {{2, "a"}, {5, "b"}, {9, "c"}}; }

std::vector<std::string> materialsOf(const ColorTable& table) {
  std::vector<std::string> materials;
  for (const ColorRecord& record : table) materials.push_back(record.material);
  return materials;
}

std::vector<std::int32_t> colorsOf(const ColorTable& table) {
  std::vector<std::int32_t> colors;
  for (const ColorRecord& record : table) colors.push_back(record.color);
  return colors;
}

TEST(OverrideMaterial, ReplacesOnlyAColorInUse) {
  struct Call {
    std::int32_t color;
    const char* text;
  };
  struct Row {
    const char* name;
    std::vector<Call> calls;
    std::vector<std::string> expected;  // materials of the colors 2, 5, 9
  };
  // Colors 6 and 3 would overwrite the records of 9 and 5 if the next larger color were taken
  // without comparing it; 10 and 255 have no larger one at all. The spaces around "d='1'" must
  // survive, as the text is not trimmed.
  const Row rows[] = {
      {"in use", {{5, "shininess='1'"}}, {"a", "shininess='1'", "c"}},
      {"between two in use", {{6, "x"}, {3, "y"}}, {"a", "b", "c"}},
      {"below the smallest", {{1, "x"}, {-1, "y"}}, {"a", "b", "c"}},
      {"above the largest", {{10, "x"}, {255, "y"}}, {"a", "b", "c"}},
      {"empty text", {{9, ""}}, {"a", "b", ""}},
      {"kept unchanged", {{2, "  d='1'  "}}, {"  d='1'  ", "b", "c"}},
      {"later wins", {{5, "first"}, {5, "second"}}, {"a", "second", "c"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ColorTable table = threeColors();
    // The calls run in the order of the row, which "later wins" depends on.
    for (const Call& call : row.calls) overrideMaterial(table, call.color, call.text);
    EXPECT_EQ(materialsOf(table), row.expected);
    // A color that is not in the table must not be added to it either.
    EXPECT_EQ(colorsOf(table), (std::vector<std::int32_t>{2, 5, 9}));
  }
}

TEST(OverrideMaterials, GivesEveryColorInUseItsText) {
  MaterialOverrides overrides;
  overrides[0] = "zero";  // not in use
  overrides[2] = "";      // an empty text still replaces
  overrides[6] = "six";   // not in use
  overrides[9] = "nine";
  overrides[255] = "top";
  // 5 has no text and keeps "b", unlike 2, whose text is set but empty. -1 has no entry among the
  // overrides and must keep "n".
  ColorTable table = {{-1, "n"}, {2, "a"}, {5, "b"}, {9, "c"}, {255, "d"}};
  overrideMaterials(table, overrides);
  EXPECT_EQ(materialsOf(table), (std::vector<std::string>{"n", "", "b", "nine", "top"}));
  EXPECT_EQ(colorsOf(table), (std::vector<std::int32_t>{-1, 2, 5, 9, 255}));

  // Without any text nothing changes.
  ColorTable untouched = threeColors();
  // An override that was never set must differ from an empty one, or this call would blank all
  // three materials.
  overrideMaterials(untouched, MaterialOverrides{});
  EXPECT_EQ(materialsOf(untouched), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace facetor
