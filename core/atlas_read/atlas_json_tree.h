#pragma once
// A JSON atlas read in one linear pass. Each frame (an entry of the
// top-level "frames", object or array, or of a "textures" entry's "frames"
// array) is handed over as soon as it is complete and not kept, so the
// memory held grows with the frames' rectangles, not with their JSON; the
// rest of the file is parsed into a tree. Nesting deeper than
// MAX_ATLAS_DEPTH is refused as it comes.

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// A complete frame entry: the page it belongs to (-1 for the top-level
// "frames", else the place in "textures"), its key when "frames" is an
// object (nullptr in an array), and its value.
using AtlasJsonFrame = std::function<void(int64_t page, const std::string* key, const nlohmann::json& entry)>;

// The tree of the file without its frames (their containers left empty).
// Throws AtlasError for text that is not JSON or is nested too deep.
nlohmann::json ParseAtlasJson(std::string_view text, const AtlasJsonFrame& frame);
