/*
 * Stands in for file dialogs by answering each request from a queue filled beforehand. Both dialog
 * kinds go through one function, which records the request and then takes the oldest answer under
 * the same lock, so log order and answer order agree.
 */
#include "server/dialog_queue.h"

#include "common/json.h"

namespace fv::server {

void DialogQueue::push(std::optional<std::string> answer) {
    std::lock_guard lock(m_mutex);
    m_answers.push_back(std::move(answer));
}

std::string DialogQueue::log_json() {
    std::lock_guard lock(m_mutex);
    return "[" + m_log + "]";
}

std::optional<std::string> DialogQueue::take(const char* kind, const commands::DialogOptions& options) {
    json::Writer w(json::Writer::Style::Compact);
    w.begin_object();
    w.key("kind");
    w.string(kind);
    w.key("title");
    w.string(options.title);
    w.key("directory");
    w.boolean(options.directory);
    w.key("defaultPath");
    w.string(options.default_path);
    w.key("filters");
    w.begin_array();
    for (const auto& filter : options.filters) {
        w.begin_object();
        w.key("name");
        w.string(filter.name);
        w.key("extensions");
        w.begin_array();
        for (const auto& ext : filter.extensions) w.string(ext);
        w.end_array();
        w.end_object();
    }
    w.end_array();
    w.end_object();

    // The request is logged before the answers are looked at, so a cancelled dialog appears in the
    // log too.
    std::lock_guard lock(m_mutex);
    if (!m_log.empty()) m_log += ",";
    m_log += w.text();
    if (m_answers.empty()) return std::nullopt;
    auto answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

void DialogQueue::open_dialog(commands::DialogOptions options, commands::PathCallback done) {
    // `take` has released the lock by the time `done` runs, so the callback may queue an answer or
    // open another dialog.
    done(take("open", options));
}

void DialogQueue::save_dialog(commands::DialogOptions options, commands::PathCallback done) {
    done(take("save", options));
}

}  // namespace fv::server
