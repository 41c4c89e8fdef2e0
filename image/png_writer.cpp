#include "image/png_writer.h"
