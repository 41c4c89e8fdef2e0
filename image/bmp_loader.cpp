#include "image/pixmap_loader.h"

PixmapRef TPixmapLoaderBMP::LoadPixmap(const std::shared_ptr<TStream>&) { return nullptr; }
