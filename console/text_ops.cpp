/*
 * Parses and prints 32-bit integers and splits or searches texts. TextToInt and IsWholeNumber walk
 * the same grammar with the same two helpers, so a change to one must be made in the other:
 * TextToInt stops quietly at the first misfit, and IsWholeNumber tells whether there was one.
 */
#include "console/text_ops.h"

namespace {

// Codes 9 to 13 and 32; a code of 256 or more is never white space.
bool IsWhite(char16_t c)
{
  return (c >= 9 && c <= 13) || c == 32;
}

// The value of c as a digit in base (2, 10 or 16), or -1. Codes of 256 or
// more are never digits.
int DigitValue(char16_t c, int base)
{
  int v;
  if (c >= u'0' && c <= u'9')
    v = c - u'0';
  else if (base == 16 && c >= u'A' && c <= u'F')
    v = c - u'A' + 10;
  else if (base == 16 && c >= u'a' && c <= u'f')
    v = c - u'a' + 10;
  else
    return -1;
  // Decimal digits are recognised before the base is known to allow them, so "2" in base 2 is
  // turned away here.
  return v < base ? v : -1;
}

} // namespace

int32_t TextToInt(std::u16string_view text)
{
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && IsWhite(text[i]))
    ++i;
  if (i == n)
    return 0;

  bool negative = false;
  if (text[i] == u'+' || text[i] == u'-') {
    negative = text[i] == u'-';
    ++i;
    if (i == n)
      return 0;
  }

  uint32_t base = 10;
  // The prefix comes after the sign: "-$10" gives -16, while "$-10" stops at the "-" and gives 0.
  if (text[i] == u'%') {
    base = 2;
    ++i;
  } else if (text[i] == u'$') {
    base = 16;
    ++i;
  }

  // All arithmetic in uint32_t: wraps around, never signed overflow.
  uint32_t value = 0;
  for (; i < n; ++i) {
    int digit = DigitValue(text[i], static_cast<int>(base));
    if (digit < 0)
      break;
    value = value * base + static_cast<uint32_t>(digit);
  }
  // Negating modulo 2^32 also covers the lowest value: 2147483648 stays itself and converts to
  // -2147483648.
  if (negative)
    value = 0u - value;
  return static_cast<int32_t>(value);
}

bool IsWholeNumber(std::u16string_view text)
{
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && IsWhite(text[i]))
    ++i;
  if (i < n && (text[i] == u'+' || text[i] == u'-'))
    ++i;
  int base = 10;
  if (i < n && (text[i] == u'%' || text[i] == u'$')) {
    base = text[i] == u'%' ? 2 : 16;
    ++i;
  }
  const size_t digits = i;
  while (i < n && DigitValue(text[i], base) >= 0)
    ++i;
  // A lone sign or prefix, such as "-" or "$", has no digit and is no number.
  if (i == digits)
    return false;
  while (i < n && IsWhite(text[i]))
    ++i;
  return i == n;
}

String IntToText(int32_t value)
{
  // Magnitude in uint32_t so that -2147483648 needs no special case.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char16_t digits[11];
  int count = 0;
  // The digits come out last first, at most ten of them; testing at the end lets 0 still give one
  // digit.
  do {
    digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);

  String text;
  text.reserve(static_cast<size_t>(count) + 1);
  if (value < 0)
    text.push_back(u'-');
  while (count > 0)
    text.push_back(digits[--count]);
  return text;
}

std::vector<String> SplitText(const String& text, const String& separator)
{
  std::vector<String> pieces;
  if (separator.empty()) {
    // Maximal runs of codes above 32; codes 0 to 32 separate.
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
      while (i < n && text[i] <= 32)
        ++i;
      size_t start = i;
      while (i < n && text[i] > 32)
        ++i;
      // White space at the end of the text leaves an empty run here, which is dropped.
      if (i > start)
        pieces.push_back(text.substr(start, i - start));
    }
    return pieces;
  }

  size_t start = 0;
  for (;;) {
    size_t match = text.find(separator, start);
    if (match == String::npos)
      break;
    pieces.push_back(text.substr(start, match - start));
    // Going on after the whole match keeps matches from overlapping: "aaa" split at "aa" gives ""
    // and "a".
    start = match + separator.size();
  }
  // The rest is added even when empty, so "a," split at "," gives "a" and "", and an empty text
  // gives one empty piece.
  pieces.push_back(text.substr(start));
  return pieces;
}

bool ContainsText(const String& text, const String& part)
{
  return text.find(part) != String::npos;
}
