// Through the folder link of the include root: in and back out again.
#include "workspace/../commands/reply.h"
