#include "CableFixture.h"
