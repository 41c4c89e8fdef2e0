#pragma once
// A pixmap's pixels kept deflated in memory, for a copy that is read once
// much later (the sheet as it was, for the preview, while the cut takes
// the sheet apart): a sheet that costs its file a few kilobytes costs its
// copy little more, where a plain copy would take as much as the sheet.

#include <cstdint>
#include <vector>

#include "image/pixmap.h"

class DeflatedPixels {
public:
  // Deflates pixmap's rows, a band at a time. Memory that runs out raises
  // std::bad_alloc.
  static DeflatedPixels Of(const Pixmap& pixmap);

  // The pixels again, in a pixmap of the same sides and format. Raises
  // std::bad_alloc without memory.
  PixmapRef Inflate() const;

private:
  int32_t _width = 0, _height = 0;
  PixelFormat _format = FORMAT_RGBA8888;
  int32_t _bandRows = 0;
  std::vector<std::vector<uint8_t>> _bands; // each band's rows, deflated on its own
};
