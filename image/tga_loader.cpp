#include "image/pixmap_loader.h"

PixmapRef TPixmapLoaderTGA::LoadPixmap(const std::shared_ptr<TStream>&) { return nullptr; }
