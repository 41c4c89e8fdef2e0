// The atlas readers on files written by hand in each format's documented
// form, and on malformed and hostile ones, which must be refused quickly
// with a reason.

#include <gtest/gtest.h>

#include <chrono>

#include "core/atlas/atlas.h"
#include "core/atlas_read/atlas_read.h"

namespace {

// One rectangle as the tests write it: name, region x, y, w, h, turn, and
// source x, y, w, h.
std::string Describe(const NamedRect& r)
{
  // The number behind the turn picks its word, so the words must stay in the order of the enum's
  // values: 0 for unturned, 1 for cw, 2 for ccw. A fourth kind of turn needs a fourth word here,
  // or the lookup would read past the array.
  const char* turns[] = {"-", "cw", "ccw"};
  // Writes the place and the size as two groups, so a region at 10,2 that is 5 wide and 3 high
  // reads "10,2 5x3".
  auto rect = [](const PixelRect& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(p.w) + "x" + std::to_string(p.h);
  };
  // The region is the area covered in the image and the source is the frame's own picture,
  // upright. A 3x5 frame turned clockwise therefore reads "walk/b.png 10,2 5x3 cw 0,0 3x5", the
  // two sizes swapped against each other.
  return r.name + " " + rect(r.region) + " " + turns[static_cast<int>(r.turn)] + " " + rect(r.source);
}

// Gives a page as lines in a fixed order: the image, the rectangles as the reader ordered them,
// then the animations. Order is thus part of what the tests compare.
std::vector<std::string> Describe(const GivenAtlasPage& page)
{
  // An atlas that names no image leaves "page " with its trailing space, which is what the
  // expected lines of such cases hold.
  std::vector<std::string> lines{"page " + page.image};
  for (const NamedRect& r : page.rects)
    lines.push_back(Describe(r));
  for (const GivenAnimation& a : page.animations) {
    // Frames are written as their indices into the page's rectangles, counted from 0, so an
    // animation over the first two reads "animation run forward: 0 1". The stored order is printed
    // as it is, for a reverse animation too: the direction is a word beside the indices and does
    // not reorder them.
    std::string line = "animation " + a.name + " " + std::string(PlayDirectionName(a.direction)) + ":";
    for (size_t frame : a.frames)
      line += " " + std::to_string(frame);
    lines.push_back(line);
  }
  return lines;
}

// text as UTF-16 of the byte order given, with its byte order mark.
std::string Utf16(std::u16string_view text, bool bigEndian)
{
  // Each 16-bit unit is written as it comes, with no check that surrogates pair up. The refusal
  // cases below depend on that to make text with half a pair.
  std::string bytes;
  // The mark goes through the same loop as the text, so it takes the chosen byte order by itself:
  // FE FF for big endian, FF FE for little endian.
  for (char16_t unit : std::u16string(1, u'\uFEFF') + std::u16string(text)) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    // The braces build a string of exactly two chars, zero bytes included. The letter A, 0x0041,
    // becomes 00 41 or 41 00, and neither loses its zero.
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// The expected lines show how each format's numbers map to one form. In the JSON forms a rotated
// frame with w 3 and h 5 covers 5x3 in the image, so its sides are swapped for the region.
// Starling's width and height already describe the image, so 6x2 stays 6x2 when turned, and frameX
// -1, frameY -2 become the source place 1,2.
TEST(AtlasRead, DocumentedForms)
{
  // A case holds a name for the failure message, a whole file as text and the lines expected from
  // it.
  const struct {
    const char* what;
    std::string text;
    // One inner list for each page. libGDX offsets count from the bottom left, so y is turned
    // round: a frame 10 high in a source 12 high with offset 2 lies at 12 - 2 - 10 = 0 from the
    // top, hence "1,0 6x12" for dagger. In the newer form, 42 - 2 - 38 = 2 gives "2,2 21x42".
    std::vector<std::vector<std::string>> pages;
  } cases[] = {
      {"JSON hash: a rotated frame covers h x w in the image; a trimmed one lies in its source",
       R"({"frames": {
            "walk/b.png": {"frame": {"x": 10, "y": 2, "w": 3, "h": 5}, "rotated": true, "trimmed": false,
                           "spriteSourceSize": {"x": 0, "y": 0, "w": 3, "h": 5}, "sourceSize": {"w": 3, "h": 5}},
            "walk/a.png": {"frame": {"x": 0, "y": 0, "w": 4, "h": 2}, "rotated": false, "trimmed": true,
                           "spriteSourceSize": {"x": 1, "y": 3, "w": 4, "h": 2}, "sourceSize": {"w": 6, "h": 8}}},
           "meta": {"image": "sheets/walk.png", "size": {"w": 16, "h": 8}}})",
       {{"page sheets/walk.png", "walk/b.png 10,2 5x3 cw 0,0 3x5", "walk/a.png 0,0 4x2 - 1,3 6x8"}}},
      {"JSON array as Aseprite writes it, frame tags and durations beside",
       R"({ "frames": [
             {"filename": "hero 0.aseprite", "frame": {"x": 0, "y": 0, "w": 8, "h": 8}, "rotated": false,
              "trimmed": false, "spriteSourceSize": {"x": 0, "y": 0, "w": 8, "h": 8},
              "sourceSize": {"w": 8, "h": 8}, "duration": 100},
             {"filename": "hero 1.aseprite", "frame": {"x": 8, "y": 0, "w": 8, "h": 8}, "duration": 100}],
           "meta": {"app": "x", "image": "hero.png", "frameTags": [{"name": "run", "from": 0, "to": 1,
                    "direction": "forward"}], "layers": [], "slices": []}})",
       {{"page hero.png", "hero 0.aseprite 0,0 8x8 - 0,0 8x8", "hero 1.aseprite 8,0 8x8 - 0,0 8x8",
         "animation run forward: 0 1"}}},
      {"Aseprite frame tags: overlapping, any direction, forward when none is given",
       R"({"frames": {"a": {"frame": {"x": 0, "y": 0, "w": 2, "h": 2}}, "b": {"frame": {"x": 2, "y": 0, "w": 2, "h": 2}},
                      "c": {"frame": {"x": 4, "y": 0, "w": 2, "h": 2}}},
           "meta": {"frameTags": [{"name": "all", "from": 0, "to": 2, "direction": "pingpong"},
                                  {"name": "back", "from": 1, "to": 2, "direction": "reverse", "color": "#000000ff"},
                                  {"name": "one", "from": 2, "to": 2},
                                  {"name": "bounce", "from": 0, "to": 1, "direction": "pingpong_reverse"}]}})",
       {{"page ", "a 0,0 2x2 - 0,0 2x2", "b 2,0 2x2 - 0,0 2x2", "c 4,0 2x2 - 0,0 2x2", "animation all pingpong: 0 1 2",
         "animation back reverse: 1 2", "animation one forward: 2", "animation bounce pingpong_reverse: 0 1"}}},
      {"Phaser's multi-atlas: a page for each texture, frames as an array",
       R"({"textures": [
             {"image": "walk_result.png", "format": "RGBA8888", "size": {"w": 8, "h": 8}, "scale": 1, "frames": [
               {"filename": "w0", "frame": {"x": 0, "y": 0, "w": 3, "h": 5}, "rotated": true}]},
             {"image": "walk_result_1.png", "frames": [
               {"filename": "w1", "frame": {"x": 1, "y": 2, "w": 3, "h": 4}},
               {"filename": "w2", "frame": {"x": 4, "y": 2, "w": 2, "h": 2}, "trimmed": true,
                "spriteSourceSize": {"x": 1, "y": 1}, "sourceSize": {"w": 4, "h": 4}}]}],
           "animations": {"walk": ["w0", "w1", "w2"]}, "meta": {"app": "x"}})",
       {{"page walk_result.png", "w0 0,0 5x3 cw 0,0 3x5"},
        {"page walk_result_1.png", "w1 1,2 3x4 - 0,0 3x4", "w2 4,2 2x2 - 1,1 4x4"}}},
      {"JSON in UTF-16 LE with its byte order mark, a name past the BMP",
       Utf16(u"{\"frames\": {\"h\u00E9ro \U0001F600\": {\"frame\": {\"x\": 1, \"y\": 2, \"w\": 3, \"h\": 4}}},"
             u" \"meta\": {\"image\": \"\u00E9.png\"}}", false),
       {{"page \xC3\xA9.png", "h\xC3\xA9ro \xF0\x9F\x98\x80 1,2 3x4 - 0,0 3x4"}}},
      {"libGDX text in UTF-16 BE", Utf16(u"p.png\nr\n  bounds: 0, 0, 2, 3\n", true), {{"page p.png", "r 0,0 2x3 - 0,0 2x3"}}},
      {"Starling XML: region as stored, frameX and frameY 0 or negative, references resolved",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made by hand -->\n"
       "<TextureAtlas imagePath='ui.png'>\n"
       "  <SubTexture name=\"a&amp;b &#233;&#x41;\" x=\"1\" y=\"2\" width=\"3\" height=\"4\"/>\n"
       "  <SubTexture name=\"turned\" x=\"5\" y=\"0\" width=\"6\" height=\"2\" rotated=\"true\"\n"
       "     frameX=\"-1\" frameY=\"-2\" frameWidth=\"4\" frameHeight=\"9\"></SubTexture>\n"
       "</TextureAtlas>\n",
       {{"page ui.png", "a&b \xC3\xA9" "A 1,2 3x4 - 0,0 3x4", "turned 5,0 6x2 cw 1,2 4x9"}}},
      {"libGDX, older form: two pages, size unrotated, offset from the bottom left, index in the name",
       "\npage1.png\nsize: 64,64\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n"
       "dagger\n  rotate: true\n  xy: 2, 3\n  size: 4, 10\n  orig: 6, 12\n  offset: 1, 2\n  index: -1\n"
       "walk\n  rotate: false\n  xy: 20, 0\n  size: 5, 5\n  orig: 5, 5\n  offset: 0, 0\n  index: 3\n"
       "\npage2.png\nsize: 32,32\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
       "bg\n  rotate: false\n  xy: 0, 0\n  size: 7, 8\n  split: 1, 1, 1, 1\n  orig: 7, 8\n  offset: 0, 0\n"
       "  index: -1\n",
       {{"page page1.png", "dagger 2,3 10x4 ccw 1,0 6x12", "walk_3 20,0 5x5 - 0,0 5x5"},
        {"page page2.png", "bg 0,0 7x8 - 0,0 7x8"}}},
      {"plain text: name = x y w h a line, blank lines and spaces around the numbers aside, CR LF ends",
       "\r\nhero idle = 0 0 16 24\r\n\r\n  hero_run1=16 0 16 24  \r\nhero = run = 32\t0 8 8\r\n",
       {{"page ", "hero idle 0,0 16x24 - 0,0 16x24", "hero_run1 16,0 16x24 - 0,0 16x24",
         "hero = run 32,0 8x8 - 0,0 8x8"}}},
      {"libGDX, newer form: bounds and offsets, rotate in degrees, fields in any order",
       "page1.png\n   size: 640, 480\n   pma: true\nhead\n   index: 0\n   bounds: 2, 21, 103, 81\n"
       "   rotate: 90\nbg-dialog\n   rotate: false\n   bounds: 519, 223, 17, 38\n   offsets: 2, 2, 21, 42\n",
       {{"page page1.png", "head_0 2,21 81x103 ccw 0,0 103x81", "bg-dialog 519,223 17x38 - 2,2 21x42"}}},
      {"libGDX: an unindented line before indented fields names a region, colon or not",
       "\np.png\nsize: 16,4\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n"
       "walk:1\n  rotate: false\n  xy: 0, 0\n  size: 2, 2\n  orig: 2, 2\n  offset: 0, 0\n  index: -1\n"
       "plain\n  xy: 8, 1\n  size: 1, 1\n"
       "xy: 9, 9\n  xy: 4, 0\n  size: 3, 1\n",
       {{"page p.png", "walk:1 0,0 2x2 - 0,0 2x2", "plain 8,1 1x1 - 0,0 1x1", "xy: 9, 9 4,0 3x1 - 0,0 3x1"}}},
      {"libGDX, newer form with CR LF: page fields indented too",
       "p.png\r\n  size: 8, 8\r\nhead:0\r\n  bounds: 0, 0, 2, 2\r\ntail: 1\r\n\tbounds: 2, 0, 1, 1\r\n",
       {{"page p.png", "head:0 0,0 2x2 - 0,0 2x2", "tail: 1 2,0 1x1 - 0,0 1x1"}}},
  };
  for (const auto& c : cases) {
    // Adds the case's name to a failure inside the loop body; the line number alone would be the
    // same for every case.
    SCOPED_TRACE(c.what);
    // A refusal arrives as an exception, which nothing here catches, so an atlas wrongly refused
    // fails the test and the cases after it do not run.
    const std::vector<GivenAtlasPage> pages = ReadAtlas(c.text);
    // The nested lists are compared as a whole, so a missing page, an extra rectangle or a changed
    // order fails as surely as a wrong number.
    std::vector<std::vector<std::string>> described;
    for (const GivenAtlasPage& page : pages)
      described.push_back(Describe(page));
    EXPECT_EQ(described, c.pages);
  }
}

// The libGDX atlases this tool writes read back frame for frame, names
// with a colon among them: written with '_' for it, as libGDX, taking any
// line with a colon for a field, needs.
TEST(AtlasRead, LibGdxAtlasesThisToolWritesReadBack)
{
  Atlas atlas;
  // Two pages, so that the text written must also keep each frame with its own image. The frames
  // below use page indices 0 and 1.
  atlas.pages = {{"a.png", 16, 8}, {"b.png", 4, 4}};
  // Sets only the name, the place and the page. The other fields keep their defaults, and the two
  // special frames change what they need afterwards.
  auto frame = [](std::string name, PixelRect place, int32_t page) {
    AtlasFrame f;
    f.name = std::move(name);
    f.frame = place;
    f.page = page;
    return f;
  };
  // The name looks like a libGDX field line with two numbers. Left as it is, it could be taken for
  // a place instead of a region, so it comes back as "xy_ 9, 9".
  AtlasFrame rotated = frame("xy: 9, 9", {4, 0, 2, 5}, 0);
  // The place is 2x5 as it lies in the image, so the upright source read back is 5x2, and the turn
  // is ccw as libGDX has it.
  rotated.rotated = true;
  // The frame's own name does not reach the file here: animation and step replace it. "run:fast"
  // with step 2 is read back as "run_fast_2", the colon replaced and the index joined on by the
  // reader.
  AtlasFrame animated = frame(":", {0, 0, 4, 4}, 1);
  animated.animation = "run:fast";
  animated.step = 2;
  atlas.frames = {frame("walk:1", {0, 0, 3, 2}, 0), rotated, animated};
  std::vector<std::vector<std::string>> described;
  // A full round trip, from the frames to the writer's text and back through the reader under
  // test. A mistake on either side shows here unless both make the same one, which the handwritten
  // files above guard against.
  for (const GivenAtlasPage& page : ReadAtlas(WholeText(AtlasLibGdx, atlas)))
    described.push_back(Describe(page));
  // The parentheses around the expected value keep the macro from splitting it at the commas
  // between the braces.
  EXPECT_EQ(described, (std::vector<std::vector<std::string>>{
                           {"page a.png", "walk_1 0,0 3x2 - 0,0 3x2", "xy_ 9, 9 4,0 2x5 ccw 0,0 5x2"},
                           {"page b.png", "run_fast_2 0,0 4x4 - 0,0 4x4"}}));
}

// A case passes only if the reader throws AtlasError, the message holds the given reason, it stays
// short, and all of that takes less than two seconds. Checking the reason matters, since a file
// refused for some other fault would prove nothing about the one it was made for.
TEST(AtlasRead, MalformedAndHostileFilesAreRefusedQuickly)
{
  // A valid frame shared by the JSON cases whose fault lies elsewhere, so that the fault named by
  // the case is the one the reader meets.
  const std::string frame = R"("frame": {"x": 0, "y": 0, "w": 4, "h": 4})";
  const struct {
    const char* what;
    std::string text;
    const char* reason; // a part of the refusal's text
  } cases[] = {
      {"empty", " \n\t", "empty"},
      {"a JSON array", "[1, 2]", "not an atlas"},
      {"broken JSON", "{\"frames\": {\"a\": {", "not valid JSON"},
      {"a number past a double", "{\"frames\": 1e999}", "a number past"},
      {"JSON of another kind", R"({"name": "x"})", "without \"frames\""},
      {"no frames at all", R"({"frames": {}})", "names no frames"},
      {"a negative size", R"({"frames": {"a": {"frame": {"x": 0, "y": 0, "w": -4, "h": 4}}}})", "\"w\" is not"},
      {"a huge rectangle", R"({"frames": {"a": {"frame": {"x": 0, "y": 0, "w": 4294967296, "h": 4}}}})",
       "\"w\" is not"},
      {"a fractional place", R"({"frames": {"a": {"frame": {"x": 0.5, "y": 0, "w": 4, "h": 4}}}})", "\"x\" is not"},
      {"a frame outside its source",
       R"({"frames": {"a": {)" + frame + R"(, "trimmed": true, "spriteSourceSize": {"x": 3, "y": 0},
                         "sourceSize": {"w": 5, "h": 4}}}})",
       "within its source"},
      {"a name twice", R"({"frames": {"a": {)" + frame + R"(}, "a": {)" + frame + "}}}", "twice"},
      {"10 MB of name", "{\"frames\": {\"" + std::string(10 << 20, 'n') + "\": {" + frame + "}}}", "more than the 4096"},
      {"a long name", "{\"frames\": {\"" + std::string(5000, 'n') + "\": {" + frame + "}}}", "5000 bytes"},
      {"deep JSON", "{\"frames\": " + std::string(1 << 20, '['), "nested deeper"},
      {"deep XML", "<TextureAtlas>" + [] {
         // Makes 100000 opening tags and closes none. The expected reason is the depth, not the
         // missing ends, so the reader has to stop on the way down and not after reading all the
         // text.
         std::string s;
         for (int i = 0; i < 100000; ++i)
           s += "<a>";
         return s;
       }(), "nested deeper"},
      {"an XML entity declared", "<!DOCTYPE x [<!ENTITY a \"b\">]><TextureAtlas/>", "DOCTYPE"},
      {"an unknown reference", "<TextureAtlas><SubTexture name=\"&bad;\"/></TextureAtlas>", "&bad;"},
      {"an empty reference", "<TextureAtlas><SubTexture name=\"&;\"/></TextureAtlas>", "&;"},
      {"a reference to U+0000", "<TextureAtlas><SubTexture name=\"&#0;\"/></TextureAtlas>", "&#0;"},
      {"XML of another kind", "<svg></svg>", "not TextureAtlas"},
      {"an unclosed element", "<TextureAtlas><SubTexture name='a' x='0' y='0' width='1' height='1'>",
       "no complete root"},
      {"a SubTexture without its size", "<TextureAtlas><SubTexture name='a' x='0' y='0'/></TextureAtlas>",
       "no width"},
      {"a negative XML size", "<TextureAtlas><SubTexture name='a' x='0' y='0' width='-3' height='1'/></TextureAtlas>",
       "size is not"},
      {"a libGDX region without a place", "p.png\nsize: 8,8\nr\n  size: 4, 4\n", "no xy and size"},
      {"a libGDX turn of 45 degrees", "p.png\nr\n  rotate: 45\n  bounds: 0, 0, 1, 1\n", "rotate"},
      {"a libGDX number that is not one", "p.png\nr\n  xy: 0, zero\n  size: 1, 1\n", "not a whole number"},
      {"text of another kind", "key: value\n", "not an atlas"},
      {"UTF-16 with an odd number of bytes", Utf16(u"{}", false) + "x", "not valid UTF-16 LE"},
      {"UTF-16 with a high surrogate alone", Utf16(u"{\"frames\": \xD800}", true), "not valid UTF-16 BE"},
      {"UTF-16 with a low surrogate alone", Utf16(u"a = 0 0 1 1 \xDC00", false), "a surrogate"},
      {"UTF-16 ending in a high surrogate", Utf16(u"{\xD83D", false), "a surrogate"},
      {"UTF-16 without its byte order mark", Utf16(u"{\"frames\": {}}", false).substr(2), "not valid JSON"},
      {"a frame tag past the frames",
       R"({"frames": {"a": {)" + frame + R"(}}, "meta": {"frameTags": [{"name": "t", "from": 0, "to": 1}]}})",
       "frames 0 to 1 of the 1"},
      {"a frame tag ending before it starts",
       R"({"frames": {"a": {)" + frame + R"(}}, "meta": {"frameTags": [{"name": "t", "from": 1, "to": 0}]}})",
       "frames 1 to 0"},
      {"a frame tag without a name",
       R"({"frames": {"a": {)" + frame + R"(}}, "meta": {"frameTags": [{"from": 0, "to": 0}]}})", "no \"name\""},
      {"a frame tag played sideways",
       R"({"frames": {"a": {)" + frame + R"(}}, "meta": {"frameTags": [{"name": "t", "from": 0, "to": 0,
          "direction": "sideways"}]}})",
       "\"direction\" is not"},
      {"textures that are not an array", R"({"textures": {"image": "a.png"}})", "not an array"},
      {"a texture without its image", R"({"textures": [{"frames": []}]})", "no \"image\""},
      {"a texture with frames keyed by name", R"({"textures": [{"image": "a.png", "frames": {"a": {)" + frame + "}}}]}",
       "no \"frames\" array"},
      {"a plain-text size past the largest side", "a = 0 0 99999999999999999999 1\n", "line 1: \"99999999999999999999\""},
      {"a plain-text line of another shape", "a = 0 0 1 1\nb = 0 0 1\n", "line 2: not \"name = x y w h\""},
      {"a plain-text frame of no width", "a = 0 0 0 1\n", "size is not"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The steady clock does not jump when the system time is set, so such a change cannot fail or
    // pass the time check below.
    const auto start = std::chrono::steady_clock::now();
    try {
      // The result is dropped because only the refusal counts. An exception of another type is not
      // caught below and fails the test by itself.
      ReadAtlas(c.text);
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the cases after it still run.
      ADD_FAILURE() << "taken";
    } catch (const AtlasError& refusal) {
      // Looks for the reason anywhere in the message, so its wording may change around that part.
      // On a mismatch the whole message is printed.
      EXPECT_NE(std::string(refusal.what()).find(c.reason), std::string::npos) << refusal.what();
      // A message must not carry the input along. The name of 10 MB is the case that would break
      // this if it were quoted in full.
      EXPECT_LT(std::string(refusal.what()).size(), 300u);
    }
    // Stands after the handler, so it measures refused and wrongly accepted files alike. It only
    // judges the time once the reader has returned and cannot stop one that hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  }
}

// With several pages, a sheet goes to the page whose image has its file name; with a single page
// no name is compared.
TEST(AtlasRead, EachSheetTakesThePageNamingItsFile)
{
  // The first image has a directory before its name and the sheet has none, so the match has to be
  // on the file name alone.
  const std::vector<GivenAtlasPage> two = {{"art/a.png", {}}, {"b.png", {}}};
  // Comparing addresses shows that the result refers to the element of the list passed in and not
  // to a copy, so the list has to outlive it.
  EXPECT_EQ(&PageForSheet(two, "a.png"), &two[0]);
  EXPECT_EQ(&PageForSheet(two, "b.png"), &two[1]);
  // With two pages and no matching name there is no sound guess, so the call throws and does not
  // fall back to the first page.
  EXPECT_THROW(PageForSheet(two, "c.png"), AtlasError);
  // One page describes any sheet: the image may have been renamed.
  const std::vector<GivenAtlasPage> one = {{"old.png", {}}};
  // The same kind of mismatch that throws with two pages is accepted here, because there is only
  // one candidate.
  EXPECT_EQ(&PageForSheet(one, "new.png"), &one[0]);
}

} // namespace
