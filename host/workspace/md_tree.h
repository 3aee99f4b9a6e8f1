#pragma once

#include <filesystem>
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

// Writes each file below `dir` in order, creating folders as needed; stops at the first failure,
// keeping the files written before it.
Status export_tree(const std::filesystem::path& dir, const std::vector<ExportFile>& files);

// One entry of a folder that was read for import.
struct MdEntry {
    std::string name;  // ill-formed UTF-8 replaced by U+FFFD
    bool is_dir = false;
    std::string kind;     // "md", "docx" or "pdf"
    std::string content;  // Markdown text, or Base64 of a Word or PDF file
    std::vector<MdEntry> children;
};

// Reads a folder recursively: entries in byte order of their names, Markdown, Word and PDF files
// only. Links to folders are followed, but each real folder is read once per walk: a link to a
// folder already read (or being read) is left out, so links can neither loop nor multiply the tree.
Result<std::vector<MdEntry>> read_md_tree(const std::filesystem::path& dir);

std::string md_entries_to_json(const std::vector<MdEntry>& entries);

}  // namespace fv::workspace
