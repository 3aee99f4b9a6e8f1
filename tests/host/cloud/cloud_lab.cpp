/*
 * Runs the node lab as a child process and drives it over HTTP, and plays the browser that a
 * sign-in needs. The constructor reads one line of JSON from the child and fills the addresses
 * from it; the control methods build their URLs from those, so call them only while running() is
 * true. Closing the child's standard input is the request to stop, with a signal as the fallback.
 * The browser is either a thread in this process that calls follow, or a shell script registered
 * as the desktop's default through the XDG folders.
 */
#include "cloud_lab.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "cloud/http/http_client.h"
#include "common/json.h"
#include "test_support.h"

extern char** environ;

namespace fv::test {

namespace {

// A member that is absent or isn't a string gives an empty string, so a gap in the lab's first
// line shows only when the address is used.
std::string member(const json::Value& root, const char* name) {
    auto value = root.find(name);
    return value && value->is_string() ? std::string(value->text()) : "";
}

// A failure is printed but not returned, so the calling test carries on and notices only through
// its own expectations.
void post_json(const std::string& url, const std::string& body) {
    cloud::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {"Content-Type: application/json"};
    request.body = body;
    auto response = cloud::http_send(request, {});
    if (!response || response->status != 200) std::fprintf(stderr, "lab control failed: %s\n", url.c_str());
}

}  // namespace

CloudLab::CloudLab() {
    std::filesystem::path dir = std::filesystem::path(FV_SOURCE_DIR) / "tests/cloud";
    if (!std::filesystem::exists(dir / "node_modules/oidc-provider")) {
        m_error = "the lab's npm modules are missing (npm ci in tests/cloud)";
        return;
    }
    int in[2], out[2];
    // Close-on-exec keeps the parent's ends out of the child: if the child held in[1] itself,
    // closing m_stdin would never give it end of input. The dup2 copies on 0 and 1 lose the flag
    // and survive the exec.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        m_error = "pipe failed";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string script = (dir / "lab.mjs").string();
    const char* argv[] = {"node", script.c_str(), nullptr};
    int spawned = posix_spawnp(&m_pid, "node", &actions, nullptr, const_cast<char**>(argv), environ);
    // The parent then drops the child's ends. If it kept out[1], a lab that died early would give
    // no end of file and the read below would block.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_stdin = in[1];
    if (spawned != 0) {
        ::close(out[0]);
        // The pid is unspecified after a failed spawn; -1 keeps the destructor from waiting for or
        // signalling an unrelated process.
        m_pid = -1;
        m_error = "could not start node";
        return;
    }
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    // Stays open for the object's life, because a closed read end would make later writes by the
    // lab fail with EPIPE.
    m_stdout = out[0];
    auto document = json::parse(line);
    // Covers a lab that exits at once as well as one that prints an error. The pid and pipes are
    // already in members, so the destructor still cleans up.
    if (!document || !document->root().is_object()) {
        m_error = "the lab did not start: " + line;
        return;
    }
    m_config.authority = member(document->root(), "authority");
    m_config.client_id = member(document->root(), "clientId");
    m_config.scope = member(document->root(), "scope");
    m_config.api_base = member(document->root(), "apiBase");
    m_blob_base = member(document->root(), "blobBase");
}

CloudLab::~CloudLab() {
    if (m_stdin >= 0) ::close(m_stdin);  // the lab stops when its input ends
    if (m_stdout >= 0) ::close(m_stdout);
    if (m_pid > 0) {
        int status = 0;
        // 100 polls 50 ms apart give the lab about 5 seconds to leave by itself. After SIGTERM the
        // last waitpid blocks, so the child is reaped and no zombie stays.
        for (int i = 0; i < 100; ++i) {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) return;
            usleep(50'000);
        }
        ::kill(m_pid, SIGTERM);
        waitpid(m_pid, &status, 0);
    }
}

// The argument is pasted in as JSON, not as a string: {"status":503} is sent as
// {"token":{"status":503}}.
void CloudLab::next_token_answer(const std::string& control_json) {
    post_json(m_config.authority + "/control", R"({"token":)" + control_json + "}");
}

void CloudLab::next_service_answer(const std::string& route, int status, const std::string& body_json) {
    std::string origin = m_config.api_base.substr(0, m_config.api_base.size() - 4);  // without "/api"
    // The route must need no JSON escaping, and body_json must already be JSON. When it is empty,
    // the body member is left out altogether.
    std::string body = R"({"route":")" + route + R"(","status":)" + std::to_string(status);
    if (!body_json.empty()) body += R"(,"body":)" + body_json;
    post_json(origin + "/control", body + "}");
}

void CloudLab::service_control(const std::string& control_json) {
    post_json(m_config.api_base.substr(0, m_config.api_base.size() - 4) + "/control", control_json);
}

std::string CloudLab::announced_uploads() {
    cloud::HttpRequest request;
    request.url = m_config.api_base.substr(0, m_config.api_base.size() - 4) + "/control/uploads";
    auto response = cloud::http_send(request, {});
    return response ? response->body : "";
}

int CloudLab::token_requests() {
    cloud::HttpRequest request;
    request.url = m_config.authority + "/control/log";
    auto response = cloud::http_send(request, {});
    if (!response) return -1;
    auto document = json::parse(response->body);
    // The count is the length of the logged array; -1 marks a missing or unusable answer, so it
    // can't pass for zero requests.
    return document && document->root().is_array() ? static_cast<int>(document->root().size()) : -1;
}

bool install_default_browser(const std::filesystem::path& folder) {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    if (data_home == nullptr || config_home == nullptr) return false;
    std::filesystem::create_directories(std::filesystem::path(data_home) / "applications");
    std::filesystem::create_directories(config_home);
    std::filesystem::path script = folder / "browser.sh";
    write_text(script, "#!/bin/sh\nexec curl -s -L -b '' -o /dev/null \"$1\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    write_text(std::filesystem::path(data_home) / "applications/fv-test-browser.desktop",
               "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + script.string() +
                   " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
    // The desktop entry only declares what it can open; this list makes it the default, and its
    // name must match the file written above.
    write_text(std::filesystem::path(config_home) / "mimeapps.list",
               "[Default Applications]\nx-scheme-handler/http=fv-test-browser.desktop\n"
               "x-scheme-handler/https=fv-test-browser.desktop\n");
    return true;
}

long follow(const std::string& url) {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");  // an in-memory cookie jar, as a browser keeps
    // PlayedBrowser calls this on its own threads, where libcurl's timeout signals must stay off.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    // Drops the body, which libcurl would otherwise print. Returning less than it was given would
    // abort the transfer.
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    CURLcode code = curl_easy_perform(curl);
    long status = -1;
    // An HTTP error such as 404 still counts as CURLE_OK and is returned as 404; -1 is left for
    // transfers that failed or ran past the 60 seconds.
    if (code == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    return status;
}

PlayedBrowser::~PlayedBrowser() {
    // A std::thread destroyed while joinable ends the program, so the fetches are waited for here.
    for (auto& thread : m_threads) thread.join();
}

Status PlayedBrowser::open(const std::string& url) {
    std::lock_guard lock(m_mutex);
    m_opened.push_back(url);
    // Copied for the thread, so assigning `instead` for a later sign-in doesn't change a fetch
    // that has already started.
    auto handler = instead;
    m_threads.emplace_back([url, handler] {
        if (handler) {
            handler(url);
        } else {
            follow(url);
        }
    });
    return {};
}

std::vector<std::string> PlayedBrowser::opened() {
    std::lock_guard lock(m_mutex);
    return m_opened;
}

}  // namespace fv::test
