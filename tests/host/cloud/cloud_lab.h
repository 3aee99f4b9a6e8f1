#pragma once

// The loopback lab of tests/cloud/lab.mjs (an OpenID Connect provider, the blob storage emulator and
// a backup service), started as a child process and stopped by its process id; and a browser that
// the tests play: a real HTTP client with a cookie jar that follows the sign-in's redirects.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cloud/signin/browser.h"
#include "cloud/signin/cloud_config.h"
#include "cloud_test_support.h"

namespace fv::test {

class CloudLab {
  public:
    // Starts the lab; when it can't (no node, modules not installed), `error()` says why.
    CloudLab();
    ~CloudLab();
    CloudLab(const CloudLab&) = delete;
    CloudLab& operator=(const CloudLab&) = delete;

    bool running() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    cloud::CloudConfig config() const { return m_config; }

    // Shapes the next answer of the token endpoint (see lab.mjs), e.g. R"({"status":503})".
    void next_token_answer(const std::string& control_json);
    // Answers the next request of a backup service route so: route, status and JSON body.
    void next_service_answer(const std::string& route, int status, const std::string& body_json);
    // Any control object for the backup service (see lab.mjs).
    void service_control(const std::string& control_json);
    // The workspace names announced to the service so far, as a JSON array.
    std::string announced_uploads();
    // The blob store's account URL (path-style, no container).
    const std::string& blob_base() const { return m_blob_base; }
    // How many token requests the provider has seen.
    int token_requests();

  private:
    std::string m_error;
    cloud::CloudConfig m_config;
    std::string m_blob_base;
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
};

// Plays the browser: fetches the URL it is given on a thread of its own, following redirects with
// a cookie jar, which ends with the request to the loopback listener.
class PlayedBrowser : public cloud::Browser {
  public:
    ~PlayedBrowser() override;
    Status open(const std::string& url) override;

    std::vector<std::string> opened();
    // When set, the browser is handed to this instead of following the URL itself.
    std::function<void(const std::string& url)> instead;

  private:
    std::mutex m_mutex;
    std::vector<std::string> m_opened;
    std::vector<std::thread> m_threads;
};

// Makes a script in `folder` this session's default browser for http and https (through the
// XDG_DATA_HOME and XDG_CONFIG_HOME that with-keyring.sh sets): it follows the URL with curl, as the
// played browser does. False when those folders are not set.
bool install_default_browser(const std::filesystem::path& folder);

// A lab shared by the tests of one suite (starting it takes seconds).
class LabSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { s_lab = new CloudLab(); }
    static void TearDownTestSuite() {
        delete s_lab;
        s_lab = nullptr;
    }
    // Skips the test unless the keyring and the lab are there.
    bool lab_ready() {
        if (!secret_service_running()) {
            m_skip = "needs a private Secret Service (with-keyring.sh)";
        } else if (!s_lab->running()) {
            m_skip = s_lab->error();
        }
        return m_skip.empty();
    }

    static inline CloudLab* s_lab = nullptr;
    std::string m_skip;
};

// A GET that follows redirects with a cookie jar; the final status, or -1 when it fails.
long follow(const std::string& url);

}  // namespace fv::test
