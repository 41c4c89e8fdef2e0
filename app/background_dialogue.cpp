/*
 * Settles the background colour a sheet is cut with, by asking on the console or by leaving it to
 * FindBackground. An answer is read twice: BackgroundColour makes a colour of whatever was typed,
 * and AnswerUnderstood judges its form, which decides only whether a line is reported, not the
 * colour.
 */
#include "app/background_dialogue.h"

#include <string_view>

#include "console/dialogue.h"
#include "core/pipeline/path_names.h"
#include "console/standard_error.h"
#include "console/text_ops.h"

uint32_t BackgroundColour(const String& answer)
{
  // Only the first three comma-separated pieces matter, so they are looked
  // at where they stand: an answer of millions of commas costs no more than
  // its own characters.
  std::u16string_view red = u"255", green = u"0", blue = u"255";
  const size_t first = answer.find(u',');
  const size_t second = first == String::npos ? String::npos : answer.find(u',', first + 1);
  // A second comma means at least three pieces; with fewer, as in "1,2", all three defaults stand.
  // A fourth piece is cut off, so "1,2,3,4" reads as 1,2,3.
  if (second != String::npos) {
    const size_t third = answer.find(u',', second + 1);
    const std::u16string_view text(answer);
    red = text.substr(0, first);
    green = text.substr(first + 1, second - first - 1);
    blue = text.substr(second + 1, third == String::npos ? String::npos : third - second - 1);
  }
  const auto r = static_cast<uint32_t>(TextToInt(red));
  const auto g = static_cast<uint32_t>(TextToInt(green));
  const auto b = static_cast<uint32_t>(TextToInt(blue));
  // The parts are added, not masked, so one above 255 carries into its neighbour: 0,256,0 gives
  // 0xFF010000, the same as 1,0,0.
  return 0xFF000000u + r * 65536u + g * 256u + b;
}

bool AnswerUnderstood(std::u16string_view answer)
{
  if (answer.empty())
    return true;
  for (int piece = 0; piece < 3; ++piece) {
    const size_t comma = answer.find(u',');
    // The first two pieces must end at a comma and the third must not, which refuses both "1,2"
    // and "1,2,3,4".
    if ((comma == std::u16string_view::npos) != (piece == 2) || !IsWholeNumber(answer.substr(0, comma)))
      return false;
    answer.remove_prefix(piece == 2 ? answer.size() : comma + 1);
  }
  return true;
}

uint32_t ChooseBackground(const BackgroundChoice& choice, const Pixmap& sheet, const std::string& sheetName,
                          bool quiet)
{
  using Rule = BackgroundChoice::Rule;
  if (choice.rule != Rule::Ask) {
    const uint32_t colour = FindBackground(choice, sheet);
    if (!quiet && (choice.rule == Rule::Border || choice.rule == Rule::TopLeft))
      ReportLine(Quoted(sheetName) + ": background " + ColourName(colour) +
                 (choice.rule == Rule::Border ? " (auto)" : " (topleft)"));
    return colour;
  }
  PrintLine(u"Gib die Hintergrundfarbe ein, Standard (leere Eingabe) ist = \"255,0,255\"");
  const String answer = AskLine(u"|> ");
  const uint32_t colour = BackgroundColour(answer);
  if (!AnswerUnderstood(answer))
    ReportLine(Quoted(sheetName) + ": answer not understood (R,G,B, or empty for the default); background " +
               ColourName(colour) + " is used");
  return colour;
}
