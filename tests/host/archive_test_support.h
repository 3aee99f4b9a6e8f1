#pragma once

// Helpers for the archive tests: run an independent ZIP reader or writer (Python's zipfile, the
// zip and unzip tools) on files the tests make.

#include <filesystem>
#include <string>
#include <vector>

namespace fv::test {

struct ProcessResult {
    int status = -1;
    std::string output;  // standard output and standard error together
};

// Runs `argv` (no shell) and collects what it prints.
ProcessResult run_process(const std::vector<std::string>& argv, const std::filesystem::path& cwd = {});

// Runs a Python 3 script with the given arguments (available as sys.argv[1:]).
ProcessResult run_python(const std::string& script, const std::vector<std::string>& args);

}  // namespace fv::test
