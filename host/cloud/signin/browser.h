#pragma once

#include <memory>
#include <string>

#include "common/expected.h"

namespace fv::cloud {

// Opens a URL in the user's default web browser.
class Browser {
  public:
    virtual ~Browser() = default;
    // Fails with the launcher's own text.
    virtual Status open(const std::string& url) = 0;
};

// The desktop's default-URI launcher.
std::unique_ptr<Browser> make_system_browser();

}  // namespace fv::cloud
