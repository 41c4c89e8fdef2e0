/*
 * Answers every PNG load with nullptr, leaving the stream untouched.
 */
#include "image/pixmap_loader.h"

PixmapRef TPixmapLoaderPNG::LoadPixmap(const std::shared_ptr<TStream>&) { return nullptr; }
