#include "wdm/Sim.h"
