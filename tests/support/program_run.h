// Starting a program of the build as a user would, its output going to
// out.txt and err.txt in the current directory, for the tests that drive
// skyloom-sim and skyloom-check through their command lines.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

// Starts program with args, in the environment plus the given NAME=VALUE
// variables (which replace any of the same name, as env(1) does). Returns
// its pid, or -1 when it could not be started.
inline pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& environment = {}) {
    std::vector<std::string> argStrings = {program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    auto name = [](const std::string& variable) { return variable.substr(0, variable.find('=') + 1); };
    std::vector<std::string> envStrings = environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        bool replaced = false;
        for (const auto& given : environment) replaced = replaced || name(given) == name(*variable);
        if (!replaced) envStrings.emplace_back(*variable);
    }
    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> list;
        for (auto& text : strings) list.push_back(text.data());
        list.push_back(nullptr);
        return list;
    };
    std::vector<char*> argv = pointers(argStrings), envp = pointers(envStrings);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, "err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int failed = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    return failed == 0 ? pid : -1;
}

// Waits for a started program; its exit status, or -1 when it did not exit.
inline int WaitForProgram(pid_t pid) {
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
