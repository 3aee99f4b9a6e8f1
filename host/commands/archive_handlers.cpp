#include "commands/handlers.h"

namespace fv::commands::handlers {

Outcome export_workspace(std::string, std::string) { return fail("not available yet"); }
Outcome import_workspace(std::string, std::string) { return fail("not available yet"); }

}  // namespace fv::commands::handlers
