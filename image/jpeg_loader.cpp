/*
 * Declines every stream unread, so the chain moves on.
 */
#include "image/pixmap_loader.h"

PixmapRef TPixmapLoaderJPG::LoadPixmap(const std::shared_ptr<TStream>&) { return nullptr; }
