#include "sample_rom.h"
