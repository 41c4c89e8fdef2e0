#include "app/background.h"

#include <gtest/gtest.h>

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
