#include "console/process.h"
