#pragma once

#include <functional>
#include <memory>
#include <string>

namespace fv::app {

// One running instance per user: the first launch listens on a local socket in the user's runtime
// folder; a later launch that can reach it asks it to bring its window forward and then exits.
class SingleInstance {
  public:
    enum class Role { Primary, HandedOver };

    // Role::HandedOver means another instance took the request and this process should exit.
    // When the socket can't be used at all the launch goes on as a primary, saying why on stderr.
    static Role claim(std::function<void()> on_second_launch);

    static std::string socket_path();
};

}  // namespace fv::app
