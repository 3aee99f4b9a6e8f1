#pragma once

#include <vector>

#include "commands/command.h"
#include "commands/platform.h"

namespace fv::commands {

// Every command the interface can call, with the front end's window-level commands wired to
// `platform`, which must outlive the table.
std::vector<Command> command_table(Platform& platform);

}  // namespace fv::commands
