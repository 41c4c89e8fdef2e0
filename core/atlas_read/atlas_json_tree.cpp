#include "core/atlas_read/atlas_json_tree.h"

#include "core/atlas_read/atlas_read.h"

namespace {

using Json = nlohmann::json;

// What an open array or object is to the atlas.
enum class Role { Other, Root, Frames, Textures, Texture };

struct OpenValue {
  Json* value;
  Role role;
  int64_t page;    // the page of Frames and Texture
  std::string key; // its key in the enclosing object
};

// Builds the tree from the parser's events, with constant work per event.
// (The library's own parse with a callback looks through the enclosing
// object at the end of every object: n² steps for a hash of n frames.)
class TreeBuilder {
public:
  TreeBuilder(Json& root, const AtlasJsonFrame& frame) : _root(root), _frame(frame) {}

  bool null() { return Value(nullptr); }
  bool boolean(bool v) { return Value(v); }
  bool number_integer(Json::number_integer_t v) { return Value(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return Value(v); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return Value(v); }
  bool string(Json::string_t& v) { return Value(std::move(v)); }
  bool binary(Json::binary_t& v) { return Value(std::move(v)); }

  bool start_object(std::size_t) { return Open(Json::object()); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(Json::string_t& k)
  {
    _key = std::move(k);
    return true;
  }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& error)
  {
    throw error;
  }

private:
  // Where the next value goes: the root, the end of the open array, or the
  // key just read of the open object. A frame is built apart and handed
  // over, never added to its "frames".
  Json* Place()
  {
    if (_open.empty())
      return &_root;
    if (_open.back().role == Role::Frames)
      return &_entry;
    Json& parent = *_open.back().value;
    return parent.is_array() ? &parent.emplace_back() : &parent[_key];
  }

  template <class T>
  bool Value(T&& v)
  {
    CheckDepth();
    if (!_open.empty() && _open.back().role == Role::Frames) {
      HandOver(Json(std::forward<T>(v)));
      return true;
    }
    *Place() = Json(std::forward<T>(v));
    return true;
  }

  bool Open(Json&& empty)
  {
    CheckDepth();
    const bool object = empty.is_object();
    const Role parent = _open.empty() ? Role::Other : _open.back().role;
    Json* place = Place();
    *place = std::move(empty);
    Role role = Role::Other;
    int64_t page = -1;
    if (_open.empty()) {
      role = object ? Role::Root : Role::Other;
    } else if (parent == Role::Root && _key == "frames") {
      role = Role::Frames;
    } else if (parent == Role::Root && _key == "textures" && !object) {
      role = Role::Textures;
    } else if (parent == Role::Textures && object) {
      role = Role::Texture;
      page = static_cast<int64_t>(_open.back().value->size()) - 1;
    } else if (parent == Role::Texture && _key == "frames" && !object) {
      role = Role::Frames;
      page = _open.back().page;
    }
    const bool inObject = !_open.empty() && _open.back().value->is_object();
    _open.push_back({place, role, page, inObject ? std::move(_key) : std::string()});
    return true;
  }

  bool Close()
  {
    const OpenValue closed = std::move(_open.back());
    _open.pop_back();
    if (!_open.empty() && _open.back().role == Role::Frames)
      _frame(_open.back().page, _open.back().value->is_array() ? nullptr : &closed.key, *closed.value);
    return true;
  }

  void HandOver(const Json& entry)
  {
    const OpenValue& frames = _open.back();
    _frame(frames.page, frames.value->is_array() ? nullptr : &_key, entry);
  }

  void CheckDepth() const
  {
    if (_open.size() > static_cast<size_t>(MAX_ATLAS_DEPTH))
      throw AtlasError("nested deeper than " + std::to_string(MAX_ATLAS_DEPTH) + " levels");
  }

  Json& _root;
  const AtlasJsonFrame& _frame;
  // The open arrays and objects, outermost first. A pointer stays valid
  // while its value is open: values are only added to the innermost.
  std::vector<OpenValue> _open;
  std::string _key;
  Json _entry; // the frame being read
};

} // namespace

Json ParseAtlasJson(std::string_view text, const AtlasJsonFrame& frame)
{
  Json root;
  TreeBuilder builder(root, frame);
  try {
    Json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const Json::parse_error& error) {
    throw AtlasError("not valid JSON (at byte " + std::to_string(error.byte) + ")");
  } catch (const Json::out_of_range&) {
    throw AtlasError("not valid JSON: a number past the largest it may be");
  }
  return root;
}
