#include "console/path_names.h"
