#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"
#include "common/json.h"

namespace fv::workspace {

// One file of a Markdown export, relative to the export folder. `content` holds the bytes to write:
// the text as sent, or, for an entry sent with the encoding "base64" (an image), the decoded bytes.
struct ExportFile {
    std::string rel_path;
    std::string content;
    std::optional<std::string> encoding;
};

// Refuses an unknown encoding and content that is not the Base64 it claims to be, so that a bad
// entry stops the export before anything is written.
Result<std::vector<ExportFile>> export_files_from_value(const json::Value& value);

// Writes each file below `dir` in order, creating folders as needed; stops at the first failure,
// keeping the files written before it.
Status export_tree(const std::filesystem::path& dir, const std::vector<ExportFile>& files);

// One entry of a folder that was read for import.
struct MdEntry {
    std::string name;  // ill-formed UTF-8 replaced by U+FFFD
    bool is_dir = false;
    std::string kind;     // "md", "docx", "pdf" or "image"
    std::string content;  // Markdown text, or Base64 of a Word, PDF or image file
    std::vector<MdEntry> children;
};

// Reads a folder recursively: entries in byte order of their names, Markdown, Word, PDF and image
// files only (the images are there for the Markdown that links them). Each folder is read once,
// under its own name: links to folders are left out, and links to files are read only while they
// lead to a file inside `dir`. A document too large for the reply, or a tree whose documents
// together are, fails the whole read with a one-line error; an image over its own bounds only
// comes without content.
Result<std::vector<MdEntry>> read_md_tree(const std::filesystem::path& dir);

// The entries as the compact JSON of the reply; each content is released once written.
std::string md_entries_to_json(std::vector<MdEntry> entries);

// The length of `text` inside a JSON string: quotes, backslashes and control characters are
// escaped (the minimal way the JSON writer does it), everything else travels as it is.
uint64_t escaped_size(std::string_view text);

}  // namespace fv::workspace
