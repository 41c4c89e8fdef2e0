#include "console/standard_io.h"
