// The JSON atlases: "frames" as an object keyed by name (hash) or as an
// array of objects with a "filename" (array), each with its "frame"
// {x, y, w, h} in the image; optional "rotated", "trimmed",
// "spriteSourceSize" {x, y} (where the frame lies in its source) and
// "sourceSize" {w, h}; and "meta" with the "image". Aseprite writes the same
// shape, with "meta.frameTags": each tag names an animation, its first and
// last frame ("from", "to", places in "frames" from 0) and its
// "direction". Phaser's multi-atlas puts a "textures" array in place of
// "frames", each texture a page with its "image" and its "frames" array.
//
// A rotated frame is stored turned a quarter clockwise: "frame"'s w and h
// are the sprite's own, so in the image it covers h x w pixels from x, y.
// This is how the readers of the format draw it (PixiJS, Phaser: "frame" is
// the unrotated size; the cocos2d plist of the same layout says "rotated 90
// degrees clockwise").

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/atlas_read/atlas_json_tree.h"
#include "core/atlas_read/atlas_read.h"
#include "core/layout/result_limit.h"

namespace {

using Json = nlohmann::json;

int32_t Whole(const Json& object, const char* key, const std::string& where, int64_t min, bool required = true)
{
  const auto item = object.find(key);
  if (item == object.end()) {
    if (required)
      throw AtlasError(where + ": no \"" + key + "\"");
    return 0;
  }
  if (!item->is_number_integer() || item->get<int64_t>() < min || item->get<int64_t>() > MAX_ATLAS_SIDE)
    throw AtlasError(where + ": \"" + key + "\" is not a whole number from " + std::to_string(min) + " to " +
                     std::to_string(MAX_ATLAS_SIDE));
  return static_cast<int32_t>(item->get<int64_t>());
}

const Json& Object(const Json& object, const char* key, const std::string& where)
{
  const auto item = object.find(key);
  if (item == object.end() || !item->is_object())
    throw AtlasError(where + ": no \"" + key + "\" object");
  return *item;
}

bool Flag(const Json& object, const char* key, const std::string& where)
{
  const auto item = object.find(key);
  if (item == object.end())
    return false;
  if (!item->is_boolean())
    throw AtlasError(where + ": \"" + key + "\" is not true or false");
  return item->get<bool>();
}

NamedRect ReadFrame(const std::string& name, const Json& entry)
{
  CheckAtlasName(name);
  const std::string where = "frame \"" + name.substr(0, 64) + "\"";
  if (!entry.is_object())
    throw AtlasError(where + " is not an object");
  const Json& frame = Object(entry, "frame", where);
  NamedRect r;
  r.name = name;
  const int32_t w = Whole(frame, "w", where, 1), h = Whole(frame, "h", where, 1);
  const bool rotated = Flag(entry, "rotated", where);
  r.turn = rotated ? StoredTurn::Clockwise : StoredTurn::None;
  r.region = {Whole(frame, "x", where, 0), Whole(frame, "y", where, 0), rotated ? h : w, rotated ? w : h};
  r.source = {0, 0, w, h};
  // "trimmed": false means the frame is its source, whatever else is given.
  const bool trimmed = entry.contains("trimmed") ? Flag(entry, "trimmed", where) : entry.contains("sourceSize");
  if (trimmed) {
    const Json& size = Object(entry, "sourceSize", where);
    const Json& place = Object(entry, "spriteSourceSize", where);
    r.source = {Whole(place, "x", where, 0), Whole(place, "y", where, 0), Whole(size, "w", where, 1),
                Whole(size, "h", where, 1)};
  }
  return r;
}

const std::string& Text(const Json& object, const char* key, const std::string& where)
{
  const auto item = object.find(key);
  if (item == object.end() || !item->is_string())
    throw AtlasError(where + ": no \"" + key + "\" string");
  return item->get_ref<const std::string&>();
}

// A frame of an array, named by its "filename".
NamedRect ReadArrayFrame(const Json& entry)
{
  const auto name = entry.is_object() ? entry.find("filename") : entry.end();
  if (name == entry.end() || !name->is_string())
    throw AtlasError("a frame of \"frames\" without a \"filename\"");
  return ReadFrame(name->get<std::string>(), entry);
}

// Every key of a hash's frames given once.
void CheckNamesOnce(const std::vector<NamedRect>& rects)
{
  std::vector<const std::string*> names;
  names.reserve(rects.size());
  for (const NamedRect& r : rects)
    names.push_back(&r.name);
  std::sort(names.begin(), names.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
  if (std::adjacent_find(names.begin(), names.end(), [](const std::string* a, const std::string* b) {
        return *a == *b;
      }) != names.end())
    throw AtlasError("\"frames\" names a frame twice");
}

// Aseprite's frame tags, each the run of frames from "from" to "to".
std::vector<GivenAnimation> ReadFrameTags(const Json& tags, size_t frameCount)
{
  std::vector<GivenAnimation> animations;
  for (const Json& tag : tags) {
    if (!tag.is_object())
      throw AtlasError("a frame tag that is not an object");
    GivenAnimation animation;
    animation.name = Text(tag, "name", "a frame tag");
    CheckAtlasName(animation.name);
    const std::string where = "frame tag \"" + animation.name.substr(0, 64) + "\"";
    const int32_t from = Whole(tag, "from", where, 0), to = Whole(tag, "to", where, 0);
    if (from > to || static_cast<size_t>(to) >= frameCount)
      throw AtlasError(where + ": frames " + std::to_string(from) + " to " + std::to_string(to) + " of the " +
                       std::to_string(frameCount) + " there are");
    if (tag.contains("direction")) {
      const std::optional<PlayDirection> direction = PlayDirectionNamed(Text(tag, "direction", where));
      if (!direction)
        throw AtlasError(where + ": \"direction\" is not forward, reverse, pingpong or pingpong_reverse");
      animation.direction = *direction;
    }
    for (int32_t frame = from; frame <= to; ++frame)
      animation.frames.push_back(static_cast<size_t>(frame));
    animations.push_back(std::move(animation));
  }
  return animations;
}

// Phaser's multi-atlas: a page for each texture, its frames read already.
std::vector<GivenAtlasPage> ReadTextures(const Json& textures, std::vector<std::vector<NamedRect>>& rects)
{
  if (!textures.is_array())
    throw AtlasError("\"textures\" is not an array");
  std::vector<GivenAtlasPage> pages;
  for (const Json& texture : textures) {
    if (!texture.is_object())
      throw AtlasError("a texture of \"textures\" that is not an object");
    GivenAtlasPage page;
    page.image = Text(texture, "image", "a texture");
    CheckAtlasName(page.image);
    const auto frames = texture.find("frames");
    if (frames == texture.end() || !frames->is_array())
      throw AtlasError("texture \"" + page.image.substr(0, 64) + "\": no \"frames\" array");
    if (pages.size() < rects.size())
      page.rects = std::move(rects[pages.size()]);
    pages.push_back(std::move(page));
  }
  return pages;
}

} // namespace

std::vector<GivenAtlasPage> ReadJsonAtlas(std::string_view text)
{
  // The frames as they come: of the top-level "frames", and of each
  // texture's. Past MAX_SPRITES frames no sheet could give them all.
  std::vector<NamedRect> topRects;
  std::vector<std::vector<NamedRect>> textureRects;
  size_t count = 0;
  const auto frame = [&](int64_t place, const std::string* key, const Json& entry) {
    if (++count > static_cast<size_t>(MAX_SPRITES))
      throw AtlasError("more than the " + std::to_string(MAX_SPRITES) + " frames a sheet may give");
    NamedRect rect = key ? ReadFrame(*key, entry) : ReadArrayFrame(entry);
    if (place < 0) {
      topRects.push_back(std::move(rect));
      return;
    }
    const size_t page = static_cast<size_t>(place);
    if (textureRects.size() <= page)
      textureRects.resize(page + 1);
    textureRects[page].push_back(std::move(rect));
  };
  const Json root = ParseAtlasJson(text, frame);
  if (root.is_object() && root.contains("textures") && !root.contains("frames"))
    return ReadTextures(root.at("textures"), textureRects);
  if (!root.is_object() || !root.contains("frames"))
    throw AtlasError("JSON without \"frames\" or \"textures\": not an atlas of a known format");
  GivenAtlasPage page;
  const Json* frameTags = nullptr;
  if (const auto meta = root.find("meta"); meta != root.end()) {
    if (!meta->is_object())
      throw AtlasError("\"meta\" is not an object");
    if (const auto image = meta->find("image"); image != meta->end()) {
      if (!image->is_string())
        throw AtlasError("\"meta\".\"image\" is not a string");
      page.image = image->get<std::string>();
      CheckAtlasName(page.image);
    }
    if (const auto tags = meta->find("frameTags"); tags != meta->end()) {
      if (!tags->is_array())
        throw AtlasError("\"meta\".\"frameTags\" is not an array");
      frameTags = &*tags;
    }
  }
  const Json& frames = root.at("frames");
  if (frames.is_object())
    CheckNamesOnce(topRects);
  else if (!frames.is_array())
    throw AtlasError("\"frames\" is neither an object nor an array");
  page.rects = std::move(topRects);
  if (frameTags)
    page.animations = ReadFrameTags(*frameTags, page.rects.size());
  return {std::move(page)};
}
