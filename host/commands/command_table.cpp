#include "commands/command_table.h"

#include "commands/handlers.h"

namespace fv::commands {

std::vector<Command> command_table(Platform& platform) {
    return declared_commands(platform);
}

}  // namespace fv::commands
