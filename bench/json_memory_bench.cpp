// Peak memory of a 20 MB save_page body read through the real command table: a page of ordinary
// blocks, a body made of tiny values (the reader's worst case, two or three bytes a value), and
// links arrays of tiny strings: repeated, repeated with an escape, and all distinct.
// Each body runs in a child process of its own; prints how far the peak grew, and that as a
// multiple of the body's size.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "common/json.h"

namespace {

// Platform for a process without a window. Each method calls its callback before it returns, with
// no chosen path, "not fullscreen" or a failure, so no command is left waiting for an answer.
struct NoPlatform : fv::commands::Platform {
    void open_dialog(fv::commands::DialogOptions, fv::commands::PathCallback done) override { done(std::nullopt); }
    void save_dialog(fv::commands::DialogOptions, fv::commands::PathCallback done) override { done(std::nullopt); }
    void is_fullscreen(std::function<void(bool)> done) override { done(false); }
    void show_in_folder(std::string, fv::commands::StatusCallback done) override { done(fv::fail("no file manager")); }
};

// Reads the VmHWM line. Its value does not fall on its own while memory is freed, so the
// difference of two readings is growth beyond the earlier peak. The number starts after the six
// characters of "VmHWM:", and stol skips the blanks before it. Gives 0 when the line is absent.
long peak_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

std::string json_text(const std::string& s) {
    std::string out;
    fv::json::write_string(out, s);
    return out;
}

// The content field is JSON inside a JSON string, so json_text escapes the finished block list a
// second time. The three-quarters limit is checked before that escaping, which adds a backslash
// for each inner quote.
std::string page_body(const std::string& ws, size_t size) {
    std::string content = "[";
    for (size_t i = 0; content.size() < size * 3 / 4; ++i) {
        content += (i ? "," : "") + std::string(R"({"id":"b)") + std::to_string(i) +
                   R"(","type":"paragraph","props":{"textAlignment":"left"},"content":[{"type":"text",)"
                   R"("text":"Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor",)"
                   R"("styles":{}}],"children":[]})";
    }
    content += "]";
    return "{\"path\":" + json_text(ws) + R"(,"id":"p1","content":)" + json_text(content) + R"(,"title":"T","text":)" +
           json_text(std::string(size / 8, 'w')) + R"(,"links":[]})";
}

// A body whose bulk is `value` repeated in an array, under `key`.
std::string repeated_body(const std::string& ws, size_t size, const std::string& key, const std::string& value) {
    std::string body = "{\"path\":" + json_text(ws) + R"(,"id":"p1","content":"[]","title":"T","text":"","links":[])" +
                       (key == "links" ? "" : ",\"" + key + "\":[");
    if (key == "links") body.resize(body.size() - 1);
    std::string item = value + ",";
    while (body.size() < size) body += item;
    body += value + "]}";
    return body;
}

// Each round adds three bytes for one empty array. The last "[]" has no comma after it, which
// keeps the list valid JSON.
std::string tiny_values_body(const std::string& ws, size_t size) {
    std::string body = "{\"path\":" + json_text(ws) + R"(,"id":"p1","content":"[]","title":"T","text":"","links":[)";
    while (body.size() < size) body += "[],";
    body += "[]]}";
    return body;
}

// A links array of distinct short ids ("0" ... "zzzz"): repeats cannot be dropped here.
std::string distinct_links_body(const std::string& ws, size_t size) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string body = "{\"path\":" + json_text(ws) + R"(,"id":"p1","content":"[]","title":"T","text":"","links":[)";
    for (size_t i = 0; body.size() < size; ++i) {
        body += i ? ",\"" : "\"";
        size_t n = i;
        do {
            body += digits[n % 62];
            n /= 62;
        } while (n != 0);
        body += '"';
    }
    body += "]}";
    return body;
}

void measure(const char* name, const std::string& ws, std::string body, const char* command = "save_page") {
    pid_t child = ::fork();
    if (child == 0) {
        NoPlatform platform;
        fv::commands::Dispatcher commands(fv::commands::command_table(platform));
        commands.call("open_workspace", "{\"path\":" + json_text(ws) + "}");
        // A read's cost is set against the file it reads, not against its tiny arguments.
        size_t size = std::string_view(command) == "read_text_file" ? size_t{64} << 20 : body.size();
        long before = peak_kb();
        auto outcome = commands.call(command, std::move(body));
        long grew = peak_kb() - before;
        std::printf("%-12s %5.1f MB body: peak grew %6.1f MB (%.1f x the body)%s\n", name, size / 1e6, grew / 1024.0,
                    grew * 1024.0 / static_cast<double>(size), outcome ? "" : " [refused]");
        if (outcome && outcome->body.size() > size * 4)
            std::printf("%-12s answer %.1f MB\n", "", outcome->body.size() / 1e6);
        std::fflush(stdout);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

}  // namespace

int main() {
    auto ws = std::filesystem::temp_directory_path() / ("fv-json-bench-" + std::to_string(::getpid()));
    measure("page", ws.string(), page_body(ws.string(), 20'000'000));
    measure("tiny values", ws.string(), tiny_values_body(ws.string(), 20'000'000));
    measure("zeros", ws.string(), repeated_body(ws.string(), 20'000'000, "unread", "0"));
    measure("empty links", ws.string(), repeated_body(ws.string(), 20'000'000, "links", "\"\""));
    measure("escaped", ws.string(), repeated_body(ws.string(), 20'000'000, "links", "\"\\n\""));
    measure("distinct", ws.string(), distinct_links_body(ws.string(), 20'000'000));
    // A text file of 64 MiB NUL bytes read back: each byte is six once encoded as JSON.
    std::filesystem::create_directories(ws);
    auto nul_file = ws / "nul.txt";
    {
        std::ofstream out(nul_file, std::ios::binary);
        out << std::string(size_t{64} << 20, '\0');
    }
    std::printf("read_text_file of a 64 MiB file of NUL bytes (the ratio is against the file):\n");
    std::fflush(stdout);
    measure("nul text", ws.string(), "{\"path\":" + json_text(nul_file.string()) + "}", "read_text_file");
    std::filesystem::remove_all(ws);
    return 0;
}
