/*
 * Parses a JSON text by recursive descent into a tree of Json nodes that callers then query by
 * key. Parse runs Value once over the text; Value picks the kind from the next character and calls
 * itself for array items and object members. All steps share one position that only moves forward,
 * so a reader serves a single Parse call.
 */
#pragma once
// Just enough of a JSON reader for the tests to read atlas files back:
// objects (keys kept in order), arrays, strings with the common escapes,
// integers, true, false and null. Anything else fails the parse.

#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test {

struct Json {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  long long number = 0;
  std::string text;
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;

  // The first of duplicate keys wins. A missing key, or a node that is no object, gives one shared
  // Null node, so lookups can be chained and Int reads 0 at their end.
  const Json& operator[](const std::string& key) const
  {
    for (const auto& [k, v] : members)
      if (k == key)
        return v;
    static const Json missing;
    return missing;
  }
  int Int(const std::string& key) const { return static_cast<int>((*this)[key].number); }
};

class JsonReader {
public:
  explicit JsonReader(std::string text) : _s(std::move(text)) {}

  std::optional<Json> Parse()
  {
    Json value;
    if (!Value(value))
      return std::nullopt;
    Space();
    if (_i != _s.size())
      return std::nullopt;
    return value;
  }

private:
  void Space()
  {
    while (_i < _s.size() && std::isspace(static_cast<unsigned char>(_s[_i])))
      ++_i;
  }
  bool Take(char c)
  {
    Space();
    if (_i < _s.size() && _s[_i] == c) {
      ++_i;
      return true;
    }
    return false;
  }
  bool Word(const char* word)
  {
    const std::string w(word);
    if (_s.compare(_i, w.size(), w) != 0)
      return false;
    _i += w.size();
    return true;
  }
  bool String(std::string& out)
  {
    if (!Take('"'))
      return false;
    while (_i < _s.size() && _s[_i] != '"') {
      char c = _s[_i++];
      if (c == '\\') {
        if (_i >= _s.size())
          return false;
        c = _s[_i++];
        if (c == 'u') {
          if (_i + 4 > _s.size())
            return false;
          c = static_cast<char>(std::stoi(_s.substr(_i, 4), nullptr, 16));
          _i += 4;
        } else if (c == 'n') {
          c = '\n';
        } else if (c != '"' && c != '\\' && c != '/') {
          return false;
        }
      }
      out += c;
    }
    // The loop also stops at the end of the text, where Take fails and so refuses an unclosed
    // string.
    return Take('"');
  }
  bool Value(Json& v)
  {
    Space();
    if (_i >= _s.size())
      return false;
    const char c = _s[_i];
    if (c == '{') {
      v.kind = Json::Kind::Object;
      ++_i;
      if (Take('}'))
        return true;
      // A comma commits to another member, so a trailing comma fails on the missing key.
      do {
        std::string key;
        Json member;
        if (!String(key) || !Take(':') || !Value(member))
          return false;
        v.members.emplace_back(std::move(key), std::move(member));
      } while (Take(','));
      return Take('}');
    }
    if (c == '[') {
      v.kind = Json::Kind::Array;
      ++_i;
      if (Take(']'))
        return true;
      do {
        Json item;
        if (!Value(item))
          return false;
        v.items.push_back(std::move(item));
      } while (Take(','));
      return Take(']');
    }
    if (c == '"') {
      v.kind = Json::Kind::String;
      return String(v.text);
    }
    if (Word("true") || Word("false")) {
      v.kind = Json::Kind::Bool;
      // Both words end in "e"; the letter before it is "u" in true and "s" in false.
      v.boolean = _s[_i - 1] == 'e' && _s[_i - 2] == 'u';
      return true;
    }
    if (Word("null"))
      return true;
    // stoll stops at the first character that is no digit: 1.5 reads as 1, and the "." left over
    // fails the caller. It throws on no digits or overflow, hence the catch.
    size_t used = 0;
    try {
      v.number = std::stoll(_s.substr(_i), &used);
    } catch (...) {
      return false;
    }
    v.kind = Json::Kind::Number;
    _i += used;
    return true;
  }

  std::string _s;
  size_t _i = 0;
};

} // namespace test
