/*
 * Runs store commands inside the test's own process, with no server or HTTP between. A test builds
 * a JSON body, sends it through the dispatcher and takes the result with `ok` or `error`, while
 * the helpers for saving, searching and backlinks fill in the one workspace path. The workspace
 * folder is not created here.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "test_support.h"

namespace fv::test {

// A temporary workspace folder and the real command table to drive it through.
class StoreTest : public ::testing::Test {
  protected:
    std::filesystem::path ws() const { return m_dir.path() / "ws"; }
    std::string ws_arg() const { return quoted(ws().string()); }

    commands::Outcome call(std::string_view name, const std::string& body) { return m_commands.call(name, body); }

    // The JSON text of a successful answer; a failure fails the test.
    std::string ok(std::string_view name, const std::string& body) {
        // A failure is recorded but does not end the test: the caller gets an empty string and
        // goes on.
        auto out = call(name, body);
        EXPECT_TRUE(out) << name << " " << body << ": " << (out ? "" : out.error());
        return out ? out->body : std::string();
    }

    std::string error(std::string_view name, const std::string& body) {
        auto out = call(name, body);
        EXPECT_FALSE(out) << name << " " << body << " succeeded with " << (out ? out->body : "");
        return out ? std::string() : out.error();
    }

    static std::string string_array(const std::vector<std::string>& items) {
        std::string out = "[";
        // The comma goes before each item but the first: a and b give ["a","b"], and an empty list
        // gives [].
        for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + quoted(items[i]);
        return out + "]";
    }

    // `content` is JSON text carried as a string, so it is quoted too: [] is sent as "[]".
    std::string save_body(const std::string& id, const std::string& title, const std::string& text,
                          const std::vector<std::string>& links, const std::string& content = "[]") const {
        return "{\"path\":" + ws_arg() + ",\"id\":" + quoted(id) + ",\"content\":" + quoted(content) +
               ",\"title\":" + quoted(title) + ",\"text\":" + quoted(text) + ",\"links\":" + string_array(links) + "}";
    }

    void save(const std::string& id, const std::string& title, const std::string& text,
              const std::vector<std::string>& links = {}) {
        EXPECT_EQ(ok("save_page", save_body(id, title, text, links)), "null");
    }

    std::string search(const std::string& query) {
        return ok("search_pages", "{\"path\":" + ws_arg() + ",\"query\":" + quoted(query) + "}");
    }

    std::string backlinks(const std::string& id) {
        return ok("backlinks", "{\"path\":" + ws_arg() + ",\"id\":" + quoted(id) + "}");
    }

    TempDir m_dir;
    NoPlatform m_platform;
    // Built from `m_platform` and so declared after it: members are created in this order and
    // destroyed in reverse.
    commands::Dispatcher m_commands{commands::command_table(m_platform)};
};

}  // namespace fv::test
