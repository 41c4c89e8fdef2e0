// The Starling / Sparrow XML atlas (Kenney's sheets ship it too): a
// TextureAtlas element with the imagePath, and one SubTexture per frame with
// name, x, y, width and height, optional frameX, frameY, frameWidth and
// frameHeight (the source box, placed relative to the frame, so frameX and
// frameY are 0 or negative) and optional rotated.
//
// x, y, width and height are the region as stored in the image. A rotated
// region was turned a quarter clockwise when stored: the sprite is height x
// width and is turned back counter-clockwise, as Starling's TextureAtlas
// documents ("rotated by 90 degrees (clockwise). The SubTexture is thus
// rotated counter-clockwise to cancel out that transformation"). The frame
// box describes the sprite turned back.
//
// The XML reader takes only what these files use: a declaration, comments,
// elements with quoted attributes, the five predefined entities and numeric
// character references. DOCTYPEs, CDATA and processing instructions other
// than the declaration are refused, so no entity expansion is possible.

#include <cctype>
#include <charconv>

#include "core/atlas_read/atlas_read.h"
#include "core/atlas/utf8_text.h"

namespace {

struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  int depth = 0;

  const std::string* Attribute(std::string_view key) const
  {
    for (const auto& [k, v] : attributes)
      if (k == key)
        return &v;
    return nullptr;
  }
};

class XmlReader {
public:
  explicit XmlReader(std::string_view text) : _text(text) {}

  // Hands every element to take in document order, with its depth below
  // the root, as soon as its tag is read: none is kept, so the memory held
  // does not grow with the file.
  template <typename Take>
  void Elements(const Take& take)
  {
    std::vector<std::string> open;
    bool rootSeen = false;
    while (true) {
      const size_t lt = _text.find('<', _at);
      if (lt == std::string_view::npos)
        break;
      _at = lt;
      if (Skip("<?xml")) {
        Past("?>");
      } else if (Skip("<!--")) {
        Past("-->");
      } else if (Skip("<!") || Skip("<?")) {
        Fail("a DOCTYPE, CDATA section or processing instruction");
      } else if (Skip("</")) {
        const std::string name = Name();
        SkipSpace();
        if (!Skip(">") || open.empty() || open.back() != name)
          Fail("an end tag that closes no open element");
        open.pop_back();
      } else {
        ++_at;
        if (open.empty() && rootSeen)
          Fail("a second root element");
        rootSeen = true;
        XmlElement element{Name(), {}, static_cast<int>(open.size())};
        if (element.depth >= MAX_ATLAS_DEPTH)
          Fail("elements nested deeper than " + std::to_string(MAX_ATLAS_DEPTH) + " levels");
        while (true) {
          const bool spaced = SkipSpace();
          if (Skip("/>"))
            break;
          if (Skip(">")) {
            open.push_back(element.name);
            break;
          }
          if (!spaced)
            Fail("an element's tag");
          std::string key = Name();
          SkipSpace();
          if (!Skip("="))
            Fail("an attribute without a value");
          SkipSpace();
          element.attributes.emplace_back(std::move(key), Value());
        }
        take(element);
      }
    }
    if (!open.empty() || !rootSeen)
      Fail("no complete root element");
  }

private:
  [[noreturn]] void Fail(const std::string& what) const
  {
    throw AtlasError("not valid atlas XML: " + what + " (at byte " + std::to_string(_at) + ")");
  }

  bool Skip(std::string_view s)
  {
    if (_text.substr(_at, s.size()) != s)
      return false;
    _at += s.size();
    return true;
  }

  void Past(std::string_view end)
  {
    const size_t at = _text.find(end, _at);
    if (at == std::string_view::npos)
      Fail("an unterminated declaration or comment");
    _at = at + end.size();
  }

  bool SkipSpace()
  {
    const size_t start = _at;
    while (_at < _text.size() && (_text[_at] == ' ' || _text[_at] == '\t' || _text[_at] == '\r' || _text[_at] == '\n'))
      ++_at;
    return _at > start;
  }

  std::string Name()
  {
    const size_t start = _at;
    while (_at < _text.size() && (std::isalnum(static_cast<unsigned char>(_text[_at])) || _text[_at] == '_' ||
                                  _text[_at] == ':' || _text[_at] == '-' || _text[_at] == '.'))
      ++_at;
    if (_at == start)
      Fail("a missing name");
    return std::string(_text.substr(start, _at - start));
  }

  // A quoted value with its references resolved.
  std::string Value()
  {
    if (_at >= _text.size() || (_text[_at] != '"' && _text[_at] != '\''))
      Fail("an unquoted attribute value");
    const char quote = _text[_at++];
    std::string value;
    while (_at < _text.size() && _text[_at] != quote) {
      if (_text[_at] == '<')
        Fail("'<' in an attribute value");
      if (value.size() > MAX_ATLAS_NAME)
        Fail("an attribute value longer than " + std::to_string(MAX_ATLAS_NAME) + " bytes");
      if (_text[_at] != '&') {
        value += _text[_at++];
        continue;
      }
      const size_t semicolon = _text.find(';', _at);
      if (semicolon == std::string_view::npos || semicolon - _at > 12)
        Fail("an unterminated reference");
      const std::string_view ref = _text.substr(_at + 1, semicolon - _at - 1);
      _at = semicolon + 1;
      value += Reference(ref);
    }
    if (!Skip(std::string_view(&quote, 1)))
      Fail("an unterminated attribute value");
    return value;
  }

  std::string Reference(std::string_view ref)
  {
    static const std::pair<std::string_view, const char*> named[] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
    for (const auto& [n, v] : named)
      if (ref == n)
        return v;
    if (ref.empty() || ref[0] != '#')
      Fail("an unknown reference &" + std::string(ref) + ";");
    uint32_t code = 0;
    const bool hex = ref.substr(0, 2) == "#x";
    const std::string_view digits = ref.substr(hex ? 2 : 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
    if (digits.empty() || error != std::errc() ||
        end != digits.data() + digits.size() || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
      Fail("an unknown reference &" + std::string(ref) + ";");
    return CodePointUtf8(static_cast<char32_t>(code));
  }

  std::string_view _text;
  size_t _at = 0;
};

int32_t Whole(const XmlElement& e, const char* key, const std::string& where, bool required)
{
  const std::string* value = e.Attribute(key);
  if (!value) {
    if (required)
      throw AtlasError(where + ": no " + key);
    return 0;
  }
  int64_t n = 0;
  const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), n);
  if (value->empty() || error != std::errc() || end != value->data() + value->size() || n < -MAX_ATLAS_SIDE ||
      n > MAX_ATLAS_SIDE)
    throw AtlasError(where + ": " + key + "=\"" + value->substr(0, 32) + "\" is not a whole number");
  return static_cast<int32_t>(n);
}

} // namespace

std::vector<GivenAtlasPage> ReadStarlingAtlas(std::string_view text)
{
  GivenAtlasPage page;
  XmlReader(text).Elements([&page](const XmlElement& e) {
    if (e.depth == 0) {
      if (e.name != "TextureAtlas")
        throw AtlasError("XML whose root is not TextureAtlas: not an atlas of a known format");
      if (const std::string* image = e.Attribute("imagePath"))
        page.image = *image;
      return;
    }
    if (e.depth != 1 || e.name != "SubTexture")
      return;
    const std::string* name = e.Attribute("name");
    if (!name)
      throw AtlasError("a SubTexture without a name");
    const std::string where = "SubTexture \"" + name->substr(0, 64) + "\"";
    NamedRect r;
    r.name = *name;
    r.region = {Whole(e, "x", where, true), Whole(e, "y", where, true), Whole(e, "width", where, true),
                Whole(e, "height", where, true)};
    const std::string* rotated = e.Attribute("rotated");
    if (rotated && *rotated != "true" && *rotated != "false")
      throw AtlasError(where + ": rotated is not true or false");
    r.turn = rotated && *rotated == "true" ? StoredTurn::Clockwise : StoredTurn::None;
    r.source = {0, 0, r.width(), r.height()};
    if (e.Attribute("frameWidth") || e.Attribute("frameHeight"))
      r.source = {-Whole(e, "frameX", where, false), -Whole(e, "frameY", where, false),
                  Whole(e, "frameWidth", where, true), Whole(e, "frameHeight", where, true)};
    page.rects.push_back(std::move(r));
  });
  return {std::move(page)};
}
