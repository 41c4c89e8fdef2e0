#pragma once
// Conversions between texts and numbers, splitting and searching. None of
// them fails: malformed input gives the result the rules define.

#include <cstdint>
#include <vector>

#include "console/text_string.h"

// The leading integer of text: white space (codes 9-13, 32) skipped, one
// optional sign, then "%" binary, "$" hexadecimal or decimal digits; the first
// character that does not fit ends the number. 32-bit arithmetic that wraps
// around ("4294967297" gives 1); no digits give 0.
int32_t TextToInt(std::u16string_view text);

// Whether TextToInt reads all of text as a number: white space, one
// optional sign, an optional "%" or "$", at least one digit, then nothing but
// white space.
bool IsWholeNumber(std::u16string_view text);

// Decimal digits, "-" for negative values; -2147483648 included.
String IntToText(int32_t value);

// The pieces between non-overlapping occurrences of separator, searched from
// the left; empty pieces count. An empty separator splits at runs of codes
// 0 to 32 instead and drops empty pieces.
std::vector<String> SplitText(const String& text, const String& separator);

// Whether part occurs in text; the empty part occurs in every text.
bool ContainsText(const String& text, const String& part);
