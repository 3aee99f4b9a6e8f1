/*
 * Stands in for native dialogs by answering from a queue and keeping a JSON log of what was asked.
 * Each dialog goes through take, which logs the request, queues new lines from the answer file and
 * removes the oldest answer. push feeds the same queue from code. One mutex guards the queue, the
 * log and the file offset, and the callbacks run after it is released.
 */
#include "channel/scripted_dialogs.h"

#include <fstream>
#include <thread>

#include "channel/file_manager.h"
#include "common/files.h"
#include "common/json.h"

namespace fv::channel {

void ScriptedDialogs::push(std::optional<std::string> answer) {
    std::lock_guard lock(m_mutex);
    m_answers.push_back(std::move(answer));
}

std::string ScriptedDialogs::log_json() {
    std::lock_guard lock(m_mutex);
    // The log is kept as comma-separated objects without brackets, so adding one is a plain append
    // and an empty log reads as [].
    return "[" + m_log + "]";
}

// The caller must hold m_mutex, as this changes the queue and the offset.
void ScriptedDialogs::read_answer_file() {
    if (!m_answer_file) return;
    auto text = files::read_file(*m_answer_file);
    if (!text) return;
    // The file is only ever appended to while we run; a shorter one was started afresh.
    if (text->size() < m_file_read) m_file_read = 0;
    // Read forward from what was taken before instead of cutting the file down: a test appending
    // its next answer at the same moment can then not lose it.
    while (m_file_read < text->size()) {
        // A last line without a newline is taken as it stands. For "/a", an empty line and "/b",
        // each ended by a newline, the queue gains "/a", a cancel and "/b", and the offset ends at
        // 7.
        size_t end = text->find('\n', m_file_read);
        size_t next = end == std::string::npos ? text->size() : end + 1;
        std::string line = text->substr(m_file_read, (end == std::string::npos ? text->size() : end) - m_file_read);
        m_file_read = next;
        m_answers.push_back(line.empty() ? std::nullopt : std::optional<std::string>(std::move(line)));
    }
}

std::optional<std::string> ScriptedDialogs::take(const char* kind, const commands::DialogOptions& options) {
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

    // The record is built before locking, so the lock covers only shared state. From here on,
    // logging, reading and taking are one step, which keeps two dialogs from getting the same
    // answer.
    std::lock_guard lock(m_mutex);
    if (!m_log.empty()) m_log += ",";
    m_log += w.text();
    read_answer_file();
    if (m_answers.empty()) return std::nullopt;
    auto answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

void ScriptedDialogs::open_dialog(commands::DialogOptions options, commands::PathCallback done) {
    // The callback runs before this call returns, on the caller's thread.
    done(take("open", options));
}

void ScriptedDialogs::save_dialog(commands::DialogOptions options, commands::PathCallback done) {
    done(take("save", options));
}

std::filesystem::path ScriptedDialogs::shown_file(const std::filesystem::path& answer_file) {
    auto shown = answer_file;
    shown += ".shown";
    return shown;
}

void ScriptedDialogs::show_in_folder(std::string path, commands::StatusCallback done) {
    if (!m_answer_file) {
        // Asking the file manager can block for seconds, so it gets its own thread. That thread
        // owns the path and the callback, and done is called on it.
        std::thread([path = std::move(path), done = std::move(done)] { done(show_in_file_manager(path)); }).detach();
        return;
    }
    {
        json::Writer w(json::Writer::Style::Compact);
        w.begin_object();
        w.key("kind");
        w.string("show");
        w.key("path");
        w.string(path);
        w.end_object();
        std::lock_guard lock(m_mutex);
        if (!m_log.empty()) m_log += ",";
        m_log += w.text();
        // Written while the lock is held, so the file lists items in the same order as the log.
        std::ofstream(shown_file(*m_answer_file), std::ios::app) << path << '\n';
    }
    done({});
}

}  // namespace fv::channel
