// Feeds arbitrary bytes to the JSON reader the way the host meets them: as a command body read
// by the argument readers of save_manifest and save_page, as the manifest argument itself, and as
// the text of "manifest.json". Besides the sanitizers' findings (and the stack, which hostile
// nesting must not exhaust), it stops when a manifest that reads does not write back to itself.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/arg_readers.h"
#include "commands/command.h"
#include "common/json.h"
#include "common/unicode.h"
#include "workspace/manifest.h"

namespace {

using namespace fv;
using Str = std::string;

// The argument reading of the real rows, with bodies that only take what was read.
const std::vector<commands::Command>& rows() {
    static const std::vector<commands::Command> table = {
        commands::make_command<Str, workspace::Manifest>(
            "save_manifest", {"path", "manifest"}, commands::Execution::Worker,
            [](Str, workspace::Manifest) { return commands::Outcome(commands::Reply::null()); }),
        commands::make_command<Str, Str, Str, Str, Str, std::vector<Str>>(
            "save_page", {"path", "id", "content", "title", "text", "links"}, commands::Execution::Worker,
            [](Str, Str, Str, Str, Str, std::vector<Str>) { return commands::Outcome(commands::Reply::null()); }),
    };
    return table;
}

// Visits every value once, with a stack of its own like the reader's.
void walk(const json::Value& root) {
    std::vector<json::Value> pending{root};
    size_t seen = 0;
    while (!pending.empty()) {
        json::Value value = pending.back();
        pending.pop_back();
        seen += value.describe().size() + value.text().size() + value.begin().line + value.end().column;
        for (const auto& item : value.items()) pending.push_back(item);
        for (const auto& member : value.members()) {
            seen += member.key.size();
            pending.push_back(member.value);
        }
    }
    if (seen == SIZE_MAX) std::abort();  // keeps the walk from being optimised away
}

// What the dispatcher does with a body before the command's own argument reading.
void run_body(const std::string& body) {
    if (!unicode::is_valid_utf8(body)) return;
    auto document = json::parse(body);
    if (!document) return;
    walk(document->root());
    for (const auto& row : rows()) row.run(document->root(), [](commands::Outcome) {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    run_body(text);
    run_body("{\"path\":\"/w\",\"manifest\":" + text + "}");

    auto manifest = workspace::parse_manifest(text);
    if (!manifest) return 0;
    std::string pretty = workspace::manifest_to_pretty_json(*manifest);
    auto again = workspace::parse_manifest(pretty);
    if (!again || *again != *manifest ||
        workspace::manifest_to_compact_json(*again) != workspace::manifest_to_compact_json(*manifest)) {
        std::fprintf(stderr, "a manifest that reads does not write back to itself\n");
        std::abort();
    }
    return 0;
}
