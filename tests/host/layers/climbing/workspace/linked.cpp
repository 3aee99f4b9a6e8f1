// The way in: a library it links, through the include roots.
#include "commands/reply.h"
#include <string>
