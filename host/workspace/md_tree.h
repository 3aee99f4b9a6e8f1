#pragma once

#include <string>
#include <vector>

#include "common/expected.h"
#include "common/json.h"

namespace fv::workspace {

// One file of a Markdown export, relative to the export folder.
struct ExportFile {
    std::string rel_path;
    std::string content;
};

Result<std::vector<ExportFile>> export_files_from_value(const json::Value& value);

}  // namespace fv::workspace
