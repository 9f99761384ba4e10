// Keyed tables (to be completed).
#include "tables/modtable.hpp"
