// Free-format reads and writes (to be completed).
#include "records/freeformat.hpp"
