#include "app/background_dialogue.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace {

TEST(BackgroundColour, AnswersNameColoursWithTheirWrapAround)
{
  struct Case {
    const char16_t* answer;
    uint32_t colour;
  } cases[] = {
      {u"", 0xFFFF00FF},
      {u"0,0,0", 0xFF000000},
      {u"10,20", 0xFFFF00FF},        // fewer than three pieces: the default
      {u"no commas", 0xFFFF00FF},
      {u"1,2,3,4", 0xFF010203},      // further pieces are ignored
      {u" 0, 128 ,64", 0xFF008040},  // white space before a number is skipped
      {u"255,256,0", 0x00000000},    // green's carry runs through red and alpha
      {u"256,0,0", 0x00000000},      // fully transparent black
      {u"511,255,255", 0x00FFFFFF},  // transparent white
      {u"0,0,-1", 0xFEFFFFFF},       // a negative component borrows
      {u"$ff,%1,x", 0xFFFF0100},     // hexadecimal, binary, no digits
      {u",,", 0xFF000000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BackgroundColour(c.answer), c.colour) << std::string(c.answer, c.answer + std::char_traits<char16_t>::length(c.answer));
}

} // namespace

namespace {

// A pixmap from rows of letters, each letter one colour.
PixmapRef Pixels(const std::vector<std::string>& rows)
{
  auto colourOf = [](char c) -> uint32_t {
    switch (c) {
    case 'm': return 0xFFFF00FF;
    case 'k': return 0xFF000000;
    case 'w': return 0xFFFFFFFF;
    case 't': return 0x00000000;
    case 'u': return 0x00FFFFFF; // transparent white
    default: return 0xFF123456;
    }
  };
  auto pixmap = Pixmap::Create(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), FORMAT_RGBA8888);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      pixmap->WritePixel(static_cast<int32_t>(x), static_cast<int32_t>(y), colourOf(rows[y][x]));
  return pixmap;
}

TEST(BorderColour, TheMostCommonColourOfTheOutermostRing)
{
  struct Case {
    std::vector<std::string> rows;
    uint32_t colour;
    const char* why;
  } cases[] = {
      {{"kmmm", "mkkm", "mkkm", "mmmk"}, 0xFFFF00FF, "corners drawn on, the border's majority wins"},
      {{"kkmm", "m..m", "m..k", "mmkk"}, 0xFFFF00FF, "the inside does not count"},
      {{"kkmm", "k..m", "m..k", "mmkk"}, 0xFF000000, "a tie goes to the top-left pixel's colour"},
      {{"tuuu", "u..u", "u..u", "uuuu"}, 0x00FFFFFF, "alpha included: transparent white is not transparent black"},
      {{"w"}, 0xFFFFFFFF, "a single pixel"},
      {{"kmm"}, 0xFFFF00FF, "a single row"},
      {{"k", "m", "m"}, 0xFFFF00FF, "a single column"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BorderColour(*Pixels(c.rows)), c.colour) << c.why;
}

TEST(FindBackground, EachRuleOnOneSheet)
{
  const PixmapRef sheet = Pixels({"kmmm", "m..m", "mmmm"});
  EXPECT_EQ(FindBackground({BackgroundChoice::Rule::Border}, *sheet), 0xFFFF00FFu);
  EXPECT_EQ(FindBackground({BackgroundChoice::Rule::TopLeft}, *sheet), 0xFF000000u);
  EXPECT_EQ(FindBackground({BackgroundChoice::Rule::Colour, 0x12345678}, *sheet), 0x12345678u);
  // A sheet without pixels has no border: the default colour.
  EXPECT_EQ(FindBackground({BackgroundChoice::Rule::Border}, *Pixmap::Create(0, 5, FORMAT_RGBA8888)), 0xFFFF00FFu);
}

} // namespace

#include <filesystem>

#include "image/read/image_reader.h"

namespace {

// The shared corpus of real sheets lies beside the repository where it is
// checked out with it; elsewhere there is nothing to compare.
TEST(BorderColour, FindsTheBackgroundOfEveryRealSheet)
{
  const std::filesystem::path corpus = std::filesystem::path(SPRITESTRIP_TEST_DATA) / "../../../shared/corpus/sheets";
  if (!std::filesystem::exists(corpus))
    GTEST_SKIP() << "no corpus at " << corpus;
  const std::pair<const char*, uint32_t> sheets[] = {
      {"allegro5_cosmic-protector_large_font.png", 0xFFFFFF00}, // the yellow grid
      {"allegro5_shooter_AST.png", 0x00000000},
      {"allegro5_shooter_INTRO_ANIM.png", 0xFF000000},
      {"allegro5_skater_cancunsmall_font.png", 0xFFFFFF00},
      {"kenney_abstract-platformer_tilesheet_complete_2X.png", 0x00000000},
      {"kenney_animal-pack-redux_round.png", 0x00000000},
      {"kenney_background-elements-redux_spritesheet_retina.png", 0x00000000},
      {"kenney_background-elements_bgElements_spritesheet.png", 0x00000000},
      {"kenney_game-icons_sheet_black1x.png", 0x00000000},
      // Transparent white on the border, transparent black inside: either
      // way fully transparent, which makes every such pixel background.
      {"kenney_generic-items_spritesheet_colored.png", 0x00FFFFFF},
      {"kenney_micro-roguelike_tilemap_packed.png", 0xFF222323},
      {"kenney_platformer-art-deluxe_p1_spritesheet.png", 0x00000000},
      {"kenney_roguelike-characters_roguelikeChar_magenta.png", 0xFFFF00FF},
      {"kenney_roguelike-characters_roguelikeChar_transparent.png", 0x00000000},
      {"kenney_roguelike-rpg_roguelikeSheet_magenta.png", 0xFFFF00FF},
      {"kenney_roguelike-rpg_roguelikeSheet_transparent.png", 0x00FFFFFF},
      {"kenney_ui-pack_greySheet.png", 0x00000000},
  };
  for (const auto& [name, colour] : sheets) {
    const PixmapRef sheet = ReadImageFile((corpus / name).string());
    ASSERT_TRUE(sheet) << name;
    EXPECT_EQ(BorderColour(*sheet), colour) << name;
  }
}

} // namespace
