#include "console/text_ops.h"
