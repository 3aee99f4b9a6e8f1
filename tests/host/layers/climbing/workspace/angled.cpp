// Above the include roots.
#include <../commands/reply.h>
