#pragma once

#include <string>

#include "common/expected.h"

namespace fv::channel {

// Shows an existing file or folder selected in the user's file manager, through the desktop's
// FileManager1 service on the session bus; without one, opens the folder that holds it with the
// default application for folders. Blocks until the file manager has taken the request (a few
// seconds at worst): call it off the UI thread.
Status show_in_file_manager(const std::string& path);

}  // namespace fv::channel
