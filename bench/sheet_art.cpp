#include "bench/sheet_art.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

// splitmix64: the same numbers on every platform, which the standard
// library's distributions do not promise.
class Random {
public:
  explicit Random(uint64_t seed) : _state(seed) {}
  uint64_t Next()
  {
    uint64_t z = (_state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // lo to hi, both included.
  int32_t Between(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }

private:
  uint64_t _state;
};

struct Box {
  int32_t x, y, w, h;
};

// A colour ramp over a box: red grows to the right, green downwards, and
// for some shapes alpha fades from 255 at the top to 176 at the bottom.
struct Shade {
  int32_t r, g, b;
  bool fade;

  static Shade Pick(Random& random, bool alpha)
  {
    return {random.Between(40, 160), random.Between(48, 160), random.Between(40, 200), alpha && random.Between(0, 3) == 0};
  }
};

// Paints every pixel of box whose centre inside(u, v) accepts, u and v
// running from -1 to 1 across the box.
template <class Inside>
void Draw(Canvas& canvas, Box box, Shade shade, Inside inside)
{
  for (int32_t y = 0; y < box.h; ++y) {
    const double v = (2.0 * y + 1.0) / box.h - 1.0;
    for (int32_t x = 0; x < box.w; ++x) {
      const double u = (2.0 * x + 1.0) / box.w - 1.0;
      if (!inside(u, v))
        continue;
      uint8_t* p = canvas.Pixel(box.x + x, box.y + y);
      p[0] = static_cast<uint8_t>(shade.r + 80 * x / box.w);
      p[1] = static_cast<uint8_t>(shade.g + 80 * y / box.h);
      p[2] = static_cast<uint8_t>(shade.b + 40 * (x + y) / (box.w + box.h));
      p[3] = static_cast<uint8_t>(shade.fade ? 255 - 80 * y / box.h : 255);
    }
  }
}

bool Ellipse(double u, double v) { return u * u + v * v <= 1.0; }
bool Full(double, double) { return true; }

// A star-shaped blob whose radius wobbles smoothly with the angle.
auto Blob(double phase)
{
  return [phase](double u, double v) {
    const double r = 0.8 + 0.2 * std::sin(3.0 * std::atan2(v, u) + phase);
    return u * u + v * v <= r * r;
  };
}

void DrawAny(Canvas& canvas, Box box, Shade shade, Random& random)
{
  switch (random.Between(0, 2)) {
  case 0: Draw(canvas, box, shade, Ellipse); break;
  case 1: Draw(canvas, box, shade, Full); break;
  default: Draw(canvas, box, shade, Blob(random.Unit() * 6.28)); break;
  }
}

// Shapes of minSide to maxSide pixels packed on shelves, left to right and
// top to bottom, at least two pixels apart.
void DrawShelves(Canvas& canvas, int32_t count, int32_t minSide, int32_t maxSide, int32_t maxGap, bool alpha,
                 uint64_t seed)
{
  Random random(seed);
  int32_t x = 2, y = 2, shelf = 0;
  for (int32_t i = 0; i < count; ++i) {
    const Box size{0, 0, random.Between(minSide, maxSide), random.Between(minSide, maxSide)};
    if (x + size.w + 2 > canvas.width) {
      x = 2;
      y += shelf + random.Between(2, maxGap);
      shelf = 0;
    }
    if (y + size.h + 2 > canvas.height)
      throw std::logic_error("the shapes do not fit the sheet");
    DrawAny(canvas, {x, y, size.w, size.h}, Shade::Pick(random, alpha), random);
    shelf = std::max(shelf, size.h);
    x += size.w + random.Between(2, maxGap);
  }
}

// One huge blob with round holes, over nearly the whole sheet.
void DrawHuge(Canvas& canvas, uint64_t seed)
{
  Random random(seed);
  const Box box{48, 40, canvas.width - 96, canvas.height - 80};
  Draw(canvas, box, Shade::Pick(random, false), [](double u, double v) {
    const double r = 0.85 + 0.15 * std::sin(5.0 * std::atan2(v, u));
    const auto hole = [u, v](double cu, double cv, double cr) { return (u - cu) * (u - cu) + (v - cv) * (v - cv) <= cr * cr; };
    return u * u + v * v <= r * r && !hole(-0.3, -0.2, 0.12) && !hole(0.35, 0.1, 0.08) && !hole(0.0, 0.45, 0.1);
  });
}

// Motifs in 64 x 64 cells that make extraction interesting: rings and
// cheese with holes and something inside them, shapes touching only at
// corners, and L shapes whose box holds one shape and cuts another in two.
void DrawTangles(Canvas& canvas, uint64_t seed)
{
  Random random(seed);
  constexpr int32_t CELL = 64;
  for (int32_t cy = 0; cy + CELL <= canvas.height; cy += CELL) {
    for (int32_t cx = 0; cx + CELL <= canvas.width; cx += CELL) {
      const int32_t x = cx + random.Between(2, 4), y = cy + random.Between(2, 4);
      const auto shade = [&random] { return Shade::Pick(random, true); };
      switch (random.Between(0, 3)) {
      case 0: { // a ring, a blob in its hole and a dot in its box's corner
        const int32_t s = random.Between(32, 56);
        Draw(canvas, {x, y, s, s}, shade(), [](double u, double v) { return Ellipse(u, v) && u * u + v * v >= 0.3; });
        Draw(canvas, {x + s * 3 / 8, y + s * 3 / 8, s / 4, s / 4}, shade(), Ellipse);
        Draw(canvas, {x, y + s - 2, 2, 2}, shade(), Full);
        break;
      }
      case 1: { // five squares touching only at their corners
        const int32_t k = random.Between(5, 18);
        for (int32_t i = 0; i < 9; i += 2)
          Draw(canvas, {x + i % 3 * k, y + i / 3 * k, k, k}, shade(), Full);
        break;
      }
      case 2: { // an L, a blob inside its box, and one across the box's edge
        const int32_t s = random.Between(30, 44), t = s / 4;
        Draw(canvas, {x, y, s, s}, shade(), [t, s](double u, double v) {
          return u < -1.0 + 2.0 * t / s || v > 1.0 - 2.0 * t / s;
        });
        Draw(canvas, {x + t + 3, y + 3, s / 3, s / 3}, shade(), Ellipse);
        Draw(canvas, {x + s - 6, y + s / 2, 14, 6}, shade(), Full);
        break;
      }
      default: { // cheese: a square with holes, a dot in the first hole
        const int32_t s = random.Between(28, 56);
        const double a = random.Unit() * 0.3;
        Draw(canvas, {x, y, s, s}, shade(), [a](double u, double v) {
          const auto hole = [u, v](double cu, double cv) { return (u - cu) * (u - cu) + (v - cv) * (v - cv) <= 0.07; };
          return !hole(-0.4 + a, -0.4) && !hole(0.4, -0.3 + a) && !hole(0.0, 0.45 - a);
        });
        const int32_t hx = x + static_cast<int32_t>((0.6 + a) * s / 2), hy = y + static_cast<int32_t>(0.6 * s / 2);
        Draw(canvas, {hx - 1, hy - 1, 2, 2}, shade(), Full);
        break;
      }
      }
    }
  }
}

} // namespace

Canvas::Canvas(int32_t w, int32_t h) : width(w), height(h), rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4)
{
  for (size_t i = 0; i < rgba.size(); i += 4)
    std::memcpy(&rgba[i], BACKGROUND_RGBA, 4);
}

bool Canvas::IsBackground(int32_t x, int32_t y) const
{
  return std::memcmp(Pixel(x, y), BACKGROUND_RGBA, 4) == 0;
}

const std::vector<SheetRecipe>& SheetRecipes()
{
  static const std::vector<SheetRecipe> recipes = {
      {"shapes_512", true, "512 x 512 RGBA, 200 shapes"},
      {"tangles_2048", true, "2048 x 2048 RGBA, holes, corner contacts, shapes in other shapes' boxes"},
      {"cells_4096", true, "4096 x 4096 RGBA, one shape in each 16 x 16 cell"},
      {"huge_4096_rgb", false, "4096 x 4096 RGB, one huge sprite with holes"},
      {"blobs_8192_rgb", false, "8192 x 8192 RGB, 2000 shapes of 50 to 200 px"},
  };
  return recipes;
}

Canvas DrawSheet(const std::string& name)
{
  if (name == "shapes_512") {
    Canvas canvas(512, 512);
    DrawShelves(canvas, 200, 8, 30, 6, true, 512);
    return canvas;
  }
  if (name == "tangles_2048") {
    Canvas canvas(2048, 2048);
    DrawTangles(canvas, 2048);
    return canvas;
  }
  if (name == "cells_4096")
    return DrawCellSheet(4096, 16, 4096);
  if (name == "huge_4096_rgb") {
    Canvas canvas(4096, 4096);
    DrawHuge(canvas, 4097);
    return canvas;
  }
  if (name == "blobs_8192_rgb") {
    Canvas canvas(8192, 8192);
    DrawShelves(canvas, 2000, 50, 200, 24, false, 8192);
    return canvas;
  }
  throw std::invalid_argument("no sheet named " + name);
}

Canvas DrawCellSheet(int32_t side, int32_t cell, uint64_t seed)
{
  Canvas canvas(side, side);
  Random random(seed);
  for (int32_t cy = 0; cy + cell <= side; cy += cell) {
    for (int32_t cx = 0; cx + cell <= side; cx += cell) {
      // At most cell - 1 wide and high from the cell's corner: the last
      // column and row of every cell stay background.
      const int32_t w = random.Between(cell / 2, cell - 1), h = random.Between(cell * 3 / 8, cell - 2);
      const Box box{cx + random.Between(0, cell - 1 - w), cy + random.Between(0, cell - 1 - h), w, h};
      const Shade shade = Shade::Pick(random, true);
      if (random.Between(0, 3) == 0)
        Draw(canvas, box, shade, Full);
      else
        Draw(canvas, box, shade, Ellipse);
    }
  }
  return canvas;
}
