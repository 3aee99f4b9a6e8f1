// Beside the including file, a quoted include climbs into the library next door.
#include "../commands/reply.h"
