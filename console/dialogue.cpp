#include "console/dialogue.h"
