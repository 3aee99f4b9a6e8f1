#pragma once

#include <webkit2/webkit2.h>

#include "commands/dispatcher.h"

namespace fv::app {

// "fv://localhost/..." serves the embedded interface; "ipc://localhost/<command>" carries commands.
void register_schemes(WebKitWebContext* context, commands::Dispatcher& dispatcher);

}  // namespace fv::app
