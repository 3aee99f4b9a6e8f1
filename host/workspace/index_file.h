#pragma once

namespace fv::workspace {

// The search index's file in the root of a workspace folder. Archives and backups leave it out (it
// is rebuilt from the pages), so every part of the host that walks a workspace takes the name from here.
inline constexpr const char* kIndexFileName = ".fvindex.db";

}  // namespace fv::workspace
