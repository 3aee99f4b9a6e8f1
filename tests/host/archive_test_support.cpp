/*
 * Runs a program as a child process and returns its exit status with both output streams merged
 * through one pipe. The Python helper puts the interpreter and script in front of the arguments
 * and goes the same way.
 */
#include "archive_test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace fv::test {

ProcessResult run_process(const std::vector<std::string>& argv, const std::filesystem::path& cwd) {
    int pipe_fds[2];
    // The original descriptors close at exec, while the copies made by dup2 do not carry the flag
    // and stay open as the child's output.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(pipe_fds[1], 1);
        ::dup2(pipe_fds[1], 2);
        // The child leaves with _exit so that it does not flush buffers or run exit handlers
        // inherited from the test process. Status 126 means the folder could not be entered, 127
        // that the program could not be started.
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    ProcessResult result;
    char buffer[4096];
    // Output is drained before waiting, because a child facing a full pipe would block and not
    // exit. End of file arrives since the parent has closed its own write end.
    for (;;) {
        ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        result.output.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and is reported as -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ProcessResult run_python(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv);
}

}  // namespace fv::test
