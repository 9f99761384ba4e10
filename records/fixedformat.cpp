// Fixed-format fields (to be completed).
#include "records/fixedformat.hpp"
