/*
 * Checks conversion between text and 32-bit integers, splitting and searching, mostly by running
 * tables of inputs and expected results through one function. Several rows guard against looking
 * at just the low byte of a 16-bit code, and the integer tests end by sending values through both
 * conversions.
 */
#include "console/text_ops.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct IntCase {
  String text;
  int32_t expected;
};

TEST(TextToInt, DocumentedCases)
{
  // White space, one sign and a base mark ($ hex, % binary) may precede the digits, in that order;
  // the first unfit code ends the number, and no digits give 0. So "-$10" is -16, while "- 5" and
  // "%2" are 0.
  const std::vector<IntCase> cases = {
    {u"  42", 42},
    {u"+7", 7},
    {u"-12abc", -12},
    {u"$ff", 255},
    {u"$FF", 255},
    {u"%101", 5},
    {u"-$10", -16},
    {u"007", 7},
    {u"1 2", 1},
    {u"\t9", 9},
    {u"abc", 0},
    {u"", 0},
    {u"$", 0},
    {u"%2", 0},
    {u"-", 0},
    {u"- 5", 0},
    {u"+-3", 0},
    {u"0x1F", 0},
    {u"4294967297", 1},
    {u"2147483648", INT32_MIN},
    {u"$FFFFFFFF", -1},
    {u"\u00A09", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextToInt(c.text), c.expected) << "text of length " << c.text.size();
}

TEST(TextToInt, MoreEdges)
{
  // Values wrap modulo 2^32 before the sign counts: "-2147483649" has the magnitude 0x80000001,
  // whose negation is 0x7FFFFFFF, INT32_MAX.
  const std::vector<IntCase> cases = {
    {u"\n\v\f\r 13", 13},   // codes 9 to 13 and 32 are white space
    {String{0x0109, u'9'}, 0}, // 0x109: low byte is a tab, still no white space
    {String{0x0135}, 0},  // low byte "5", still no digit
    {String{u'1', 0x0131}, 1}, // a code of 256 or more ends the number
    {String{u'$', 0x0141}, 0}, // low byte "A", no hex digit
    {String{u'%', 0x0131}, 0},
    {u"-2147483648", INT32_MIN},
    {u"2147483647", INT32_MAX},
    {u"-2147483649", INT32_MAX},
    {u"99999999999999999999", static_cast<int32_t>(0x630FFFFFu)}, // wraps, no overflow trap
    {u"$100000000", 0},
    {u"$1234abcdX", 0x1234ABCD},
    {u"%11111111111111111111111111111111", -1},
    {u"-%1", -1},
    {u"+$a", 10},
    {u"  -  ", 0},
    {u"12 ", 12},
    {u"$g", 0},
    {u"9$", 9},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextToInt(c.text), c.expected) << "text of length " << c.text.size();
}

TEST(IntToText, Values)
{
  EXPECT_EQ(IntToText(0), u"0");
  EXPECT_EQ(IntToText(-5), u"-5");
  EXPECT_EQ(IntToText(INT32_MIN), u"-2147483648");
  EXPECT_EQ(IntToText(INT32_MAX), u"2147483647");
  EXPECT_EQ(IntToText(255), u"255");
  EXPECT_EQ(IntToText(1000), u"1000");
  // INT32_MIN matters most here, as its magnitude does not fit in an int32_t.
  for (int32_t v : {0, 1, -1, 9, 10, -10, 123456, -7654321, INT32_MIN, INT32_MAX})
    EXPECT_EQ(TextToInt(IntToText(v)), v);
}

struct SplitCase {
  String text;
  String separator;
  std::vector<String> expected;
};

TEST(SplitText, DocumentedCases)
{
  // Matches are taken from the left without overlap, and n matches give n + 1 parts: "aaa" by "aa"
  // matches at 0 and leaves "" and "a". An empty separator yields no empty parts, so an empty text
  // gives none there, but one with ",". The text with a NUL needs its explicit length, or it would
  // end at the NUL.
  const std::vector<SplitCase> cases = {
    {u"255,0,255", u",", {u"255", u"0", u"255"}},
    {u",,", u",", {u"", u"", u""}},
    {u"a,b,", u",", {u"a", u"b", u""}},
    {u"", u",", {u""}},
    {u"abc", u",", {u"abc"}},
    {u"aaa", u"aa", {u"", u"a"}},
    {u",a", u",", {u"", u"a"}},
    {u"a::b::", u"::", {u"a", u"b", u""}},
    {u"aaaa", u"aa", {u"", u"", u""}},
    {u"abc", u"abcd", {u"abc"}},
    {u"abc", u"abc", {u"", u""}},
    // Empty separator: runs of codes above 32.
    {u"  a b\t\tcd \n", u"", {u"a", u"b", u"cd"}},
    {u"", u"", {}},
    {u" \t\r\n", u"", {}},
    {String(u"x\0y", 3), u"", {u"x", u"y"}},
    {u"\u00A0!", u"", {u"\u00A0!"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SplitText(c.text, c.separator), c.expected)
        << "text of length " << c.text.size() << ", separator of length " << c.separator.size();
}

TEST(ContainsText, Cases)
{
  EXPECT_FALSE(ContainsText(u"", u","));
  EXPECT_TRUE(ContainsText(u"", u""));
  EXPECT_TRUE(ContainsText(u"abc", u""));
  EXPECT_TRUE(ContainsText(u"255,0,255", u","));
  EXPECT_FALSE(ContainsText(u"255 0 255", u","));
  EXPECT_TRUE(ContainsText(u"abc", u"abc"));
  EXPECT_FALSE(ContainsText(u"abc", u"abcd"));
  EXPECT_TRUE(ContainsText(u"abc", u"c"));
  EXPECT_FALSE(ContainsText(u"abc", u"C"));
  // 0x012C has the low byte 0x2C, a comma; the whole code must be compared.
  EXPECT_FALSE(ContainsText(String(1, u'\x012C'), u","));
}

} // namespace
