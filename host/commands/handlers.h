#pragma once

// Command bodies, one file per group of commands.ipc (README.md): each reads typed arguments, calls
// into the workspace or cloud code, and turns the result into a reply. Their declarations come from
// commands.ipc, the one list of the commands, so a body whose arguments differ from the declared
// ones is left without a caller and fails to link.

#include "commands/commands.generated.h"
#include "commands/platform.h"
#include "commands/reply.h"
#include "workspace/manifest.h"
#include "workspace/md_tree.h"
