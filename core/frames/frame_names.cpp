/*
 * Turns a pattern such as {sheet}_{index:04} into frame names. Parse splits the text once into
 * pieces, literal runs and fields, or gives nothing and puts the reason in error. Format then
 * walks those pieces for each frame and joins text and values, so it has no bad pattern left to
 * report. UsesAnim reads the same pieces.
 */
#include <cstdio>

#include "core/frames/frame_plan.h"

namespace {

// Widths beyond this only make names longer than any file system takes.
constexpr int MAX_WIDTH = 32;

} // namespace

std::optional<NamePattern> NamePattern::Parse(const std::string& text, std::string& error)
{
  NamePattern pattern;
  // Joins a character to the text piece at the end, or starts one after a field, so a{{b becomes
  // the single piece a{b.
  auto addText = [&](char c) {
    if (pattern._pieces.empty() || pattern._pieces.back().field != Field::Text)
      pattern._pieces.push_back({});
    pattern._pieces.back().text += c;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Doubled braces must be tested before single ones, or }} would be refused as a stray brace.
    if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
      addText(c);
      ++i;
      continue;
    }
    if (c == '}') {
      error = "a \"}\" without its \"{\" (write \"}}\" for a brace)";
      return std::nullopt;
    }
    if (c == '/' || c == '\\') {
      // Names become file names with --split: no folders.
      error = "no \"/\" or \"\\\": names become file names";
      return std::nullopt;
    }
    if (c != '{') {
      addText(c);
      continue;
    }
    const size_t close = text.find('}', i);
    if (close == std::string::npos) {
      error = "a \"{\" without its \"}\"";
      return std::nullopt;
    }
    const std::string inside = text.substr(i + 1, close - i - 1);
    const size_t colon = inside.find(':');
    // Without a colon the count is npos, so the name is all of inside.
    const std::string name = inside.substr(0, colon);
    Piece piece;
    if (name == "sheet")
      piece.field = Field::Sheet;
    else if (name == "index")
      piece.field = Field::Index;
    else if (name == "row")
      piece.field = Field::Row;
    else if (name == "col")
      piece.field = Field::Col;
    else if (name == "anim")
      piece.field = Field::Anim;
    else {
      error = "no field {" + name + "} (fields: {sheet}, {index}, {row}, {col}, {anim})";
      return std::nullopt;
    }
    if (colon != std::string::npos) {
      const std::string width = inside.substr(colon + 1);
      const bool number = piece.field == Field::Index || piece.field == Field::Row || piece.field == Field::Col;
      // Two or three digits with a leading zero, so stoi below cannot throw: 04 gives 4, 4 is
      // refused here, and 00 passes here but fails the range check.
      const bool digits = width.size() >= 2 && width[0] == '0' &&
                          width.find_first_not_of("0123456789") == std::string::npos && width.size() <= 3;
      if (!number || !digits || std::stoi(width) < 1 || std::stoi(width) > MAX_WIDTH) {
        error = "{" + inside + "}: only {index}, {row} and {col} take a width, written :0N (N from 1 to " +
                std::to_string(MAX_WIDTH) + ")";
        return std::nullopt;
      }
      piece.width = std::stoi(width);
    }
    pattern._pieces.push_back(piece);
    // Stops on the closing brace; the loop's own step moves past it.
    i = close;
  }
  if (pattern._pieces.empty()) {
    error = "an empty name";
    return std::nullopt;
  }
  return pattern;
}

const NamePattern& NamePattern::Default()
{
  static const NamePattern pattern = [] {
    std::string error;
    // Dereferenced without a check, so this literal has to stay one that Parse accepts.
    return *Parse("{sheet}_{index:04}", error);
  }();
  return pattern;
}

std::string NamePattern::Format(const Fields& fields) const
{
  std::string out;
  auto number = [&](long long value, int width) {
    // Room for MAX_WIDTH digits or the longest long long with its sign, plus the terminator;
    // raising MAX_WIDTH past 47 needs a larger buffer.
    char digits[48];
    // The width is a minimum: at 4, 7 gives 0007 and 12345 stays whole.
    std::snprintf(digits, sizeof digits, "%0*lld", width, value);
    out += digits;
  };
  for (const Piece& piece : _pieces) {
    switch (piece.field) {
    case Field::Text: out += piece.text; break;
    case Field::Sheet: out += fields.sheet; break;
    case Field::Index: number(static_cast<long long>(fields.index), piece.width); break;
    case Field::Row: number(fields.row, piece.width); break;
    case Field::Col: number(fields.col, piece.width); break;
    case Field::Anim: out += fields.anim; break;
    }
  }
  return out;
}

bool NamePattern::UsesAnim() const
{
  for (const Piece& piece : _pieces)
    if (piece.field == Field::Anim)
      return true;
  return false;
}
