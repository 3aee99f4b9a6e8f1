#pragma once

#include <string>
#include <vector>

#include "server_process.h"

namespace fv::test {

// A save the server said it kept: the stamp it was based on, the stamp it answered, the node it added.
struct KeptSave {
    std::string base;
    std::string stamp;
    std::string id;
};

// Adds nodes to a workspace's manifest through one server the way a window does: take the stamp,
// read the manifest, take the stamp again (a change in between means another writer was at work),
// then save only if the file is still the one read.
class RacingWriter {
  public:
    RacingWriter(const ServerProcess& server, std::string workspace) : m_server(server), m_ws(std::move(workspace)) {}

    // One attempt to add a root node `id`; true when the server kept it. Throws std::runtime_error
    // when the connection dies with the server.
    bool try_add(const std::string& id);

    const std::vector<KeptSave>& kept() const { return m_kept; }
    int refused() const { return m_refused; }

  private:
    const ServerProcess& m_server;
    std::string m_ws;
    std::vector<KeptSave> m_kept;
    int m_refused = 0;
};

// The ids of every node in the manifest text, at any depth; throws when it does not parse.
std::vector<std::string> manifest_ids(const std::string& manifest_text);

}  // namespace fv::test
