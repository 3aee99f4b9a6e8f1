/*
 * Specializes ArgReader so that extract_argument can turn a JSON value into a manifest, a list of
 * export files or dialog options. Code that reads such an argument has to include these
 * declarations, since the primary template has no definition.
 */
#pragma once

// Argument readers for the records the workspace code defines.

#include "commands/command.h"
#include "commands/platform.h"
#include "workspace/manifest.h"
#include "workspace/md_tree.h"

namespace fv::commands {

template <>
struct ArgReader<workspace::Manifest> {
    static Result<workspace::Manifest> read(const json::Value& v) { return workspace::manifest_from_value(v); }
};

template <>
struct ArgReader<std::vector<workspace::ExportFile>> {
    static Result<std::vector<workspace::ExportFile>> read(const json::Value& v) {
        return workspace::export_files_from_value(v);
    }
};

template <>
struct ArgReader<DialogOptions> {
    static Result<DialogOptions> read(const json::Value& v);
};

}  // namespace fv::commands
