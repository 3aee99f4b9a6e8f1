#pragma once

// Command bodies: each reads typed arguments, calls into the workspace or cloud code, and turns the
// result into a reply. The table in command_table.cpp names them.

#include <string>
#include <vector>

#include "commands/platform.h"
#include "commands/reply.h"
#include "workspace/manifest.h"
#include "workspace/md_tree.h"

namespace fv::commands::handlers {

// Workspace layout and manifest
Outcome open_workspace(std::string path);
Outcome save_manifest(std::string path, workspace::Manifest manifest);
Outcome manifest_stamp(std::string path);
Outcome save_manifest_if_unchanged(std::string path, workspace::Manifest manifest, std::string stamp);

// Page files and assets
Outcome read_page(std::string path, std::string id);
Outcome save_page(std::string path, std::string id, std::string content, std::string title, std::string text,
                  std::vector<std::string> links);
Outcome delete_page(std::string path, std::string id);
Outcome import_cover(std::string path, std::string dest, std::string src);
Outcome read_asset(std::string path, std::string rel);
Outcome read_text_file(std::string path);
Outcome write_text_file(std::string dest, std::string content);
Outcome read_binary_file(std::string path);

// Search and link index
Outcome search_pages(std::string path, std::string query);
Outcome backlinks(std::string path, std::string id);
Outcome check_index(std::string path, bool thorough);
Outcome index_page(std::string path, std::string id, std::string content, std::string title, std::string text,
                   std::vector<std::string> links);

// Markdown tree transfer
Outcome export_tree(std::string dir, std::vector<workspace::ExportFile> files);
Outcome read_md_tree(std::string dir);

// Workspace archive
Outcome export_workspace(std::string path, std::string dest);
Outcome import_workspace(std::string zip_path, std::string parent);

// Cloud account and backups
Outcome cloud_login();
Outcome cloud_logout();
Outcome cloud_account();
Outcome cloud_list_backups();
Outcome cloud_backup(std::string path);
Outcome cloud_restore(std::string blob_name, std::string parent);
Outcome cloud_delete_backup(std::string blob_name);

}  // namespace fv::commands::handlers
