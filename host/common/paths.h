#pragma once

// Relative paths that arrive as text (from the interface, from an archive, from a URL) and must not
// lead out of the folder they are joined to. One reader for all of them, with the few rules that
// differ between the three forms stated in one place.

#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"

namespace fv::paths {

inline constexpr std::string_view kAbsoluteError = "absolute paths are not allowed";
inline constexpr std::string_view kComponentError = "invalid path component";

enum class RelativeForm {
    // A workspace-relative path from the interface: ordinary names only. Empty components are
    // skipped, and so is "." except as the first component, where it is refused.
    Workspace,
    // An archive entry's stored name: ".." may step back as long as it never climbs above the top;
    // empty and "." components are skipped.
    ArchiveEntry,
    // The path of a file of the interface in a URL, its leading "/" removed: ordinary names only,
    // and no empty component, "." or backslash anywhere.
    Url,
};

// The components of `rel` once checked by the rules of `form`, with "." and ".." applied. A NUL
// is refused in every form: the system would read the name cut short after the check saw it whole.
// Errors: kAbsoluteError for a leading "/", kComponentError for anything else refused.
Result<std::vector<std::string_view>> relative_parts(std::string_view rel, RelativeForm form);

// The part of the last component after its last ".", where a name that starts with its only "."
// has none. "a." has the empty extension, "a" has none.
struct Extension {
    bool present = false;
    std::string text;
};
Extension extension_of(std::string_view path);

}  // namespace fv::paths
