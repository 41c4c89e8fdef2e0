#include "console/text_stream.h"
