// Up one folder, still inside the library: allowed.
#include "../window.h"
