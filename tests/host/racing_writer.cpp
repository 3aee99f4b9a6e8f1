/*
 * Saves through one server by comparing stamps around a read, and records how each attempt ended.
 * A change between the two stamps, or a save the server turns down, counts as refused and returns
 * false; a status other than 200 or an answer that cannot be understood throws std::logic_error. A
 * kept save is stored with the stamp it started from and the stamp it got, so that kept saves can
 * be chained together.
 */
#include "racing_writer.h"

#include <stdexcept>

#include "common/json.h"
#include "test_support.h"
#include "workspace/manifest.h"

namespace fv::test {

namespace {

std::string answer_of(const ServerProcess& server, const std::string& command, const std::string& body) {
    auto answer = server.call(command, body);
    if (answer.status != 200) throw std::logic_error(command + " failed: " + answer.body);
    return answer.body;
}

void collect_ids(const std::vector<workspace::PageNode>& nodes, std::vector<std::string>& out) {
    for (const auto& node : nodes) {
        out.push_back(node.id);
        collect_ids(node.children, out);
    }
}

}  // namespace

bool RacingWriter::try_add(const std::string& id) {
    const std::string path = "{\"path\":" + test::quoted(m_ws) + "}";
    std::string before = answer_of(m_server, "manifest_stamp", path);
    std::string opened = answer_of(m_server, "open_workspace", path);
    std::string after = answer_of(m_server, "manifest_stamp", path);
    // Equal stamps on both sides of the read tie `opened` to `after`; a single stamp could belong
    // to an older or newer manifest than the text read.
    if (before != after) {
        ++m_refused;
        return false;
    }
    auto manifest = workspace::parse_manifest(opened);
    if (!manifest) throw std::logic_error("open_workspace answered no manifest: " + manifest.error());
    manifest->pages.push_back({.id = id, .title = "Node " + id});
    // `after` is still JSON text with its quotes, so it goes into the body as it stands; quoting
    // it again would send a different string.
    std::string body = "{\"path\":" + test::quoted(m_ws) +
                       ",\"manifest\":" + workspace::manifest_to_compact_json(*manifest) + ",\"stamp\":" + after + "}";
    std::string answer = answer_of(m_server, "save_manifest_if_unchanged", body);
    auto parsed = json::parse(answer);
    if (!parsed) throw std::logic_error("not an answer: " + answer);
    auto saved = parsed->root().find("saved");
    auto stamp = parsed->root().find("stamp");
    if (!saved || !stamp) throw std::logic_error("not an answer: " + answer);
    if (!saved->boolean()) {
        ++m_refused;
        return false;
    }
    auto base = json::parse(after);
    if (!base || !base->root().is_string()) throw std::logic_error("not a stamp: " + after);
    m_kept.push_back({std::string(base->root().text()), std::string(stamp->text()), id});
    return true;
}

std::vector<std::string> manifest_ids(const std::string& manifest_text) {
    auto manifest = workspace::parse_manifest(manifest_text);
    if (!manifest) throw std::logic_error("manifest does not parse: " + manifest.error());
    std::vector<std::string> ids;
    collect_ids(manifest->pages, ids);
    return ids;
}

}  // namespace fv::test
