#pragma once

#include <chrono>
#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

// A program (by its full path) run as a process of its own, its output going to a file. Killed with SIGKILL at the
// end of the object unless it has ended.
class Process {
public:
    // environment: "NAME=value" entries added to (or replacing) this process's environment.
    Process(std::vector<std::string> arguments, const std::string &outputPath,
            std::vector<std::string> environment = {})
    {
        std::vector<std::string> variables = std::move(environment);
        for (char **entry = environ; *entry != nullptr; ++entry) {
            const std::string variable = *entry;
            const std::string name = variable.substr(0, variable.find('=') + 1);
            bool replaced = false;
            for (const std::string &added : variables) {
                replaced = replaced || added.compare(0, name.size(), name) == 0;
            }
            if (!replaced) {
                variables.push_back(variable);
            }
        }
        // Made before the fork: the child of a program with threads allocates nothing.
        std::vector<char *> argv, envp;
        argv.reserve(arguments.size() + 1);
        for (auto &argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        envp.reserve(variables.size() + 1);
        for (auto &variable : variables) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives the test
            const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(output, STDOUT_FILENO);
            dup2(output, STDERR_FILENO);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    ~Process()
    {
        if (pid > 0 && !status) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    pid_t Pid() const { return pid; }
    void Signal(int signalNumber) const { kill(pid, signalNumber); }

    // The exit code, or minus the signal that ended it; nothing while it runs after the wait.
    std::optional<int> WaitForExit(int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!status) {
            int raw = 0;
            if (waitpid(pid, &raw, WNOHANG) == pid) {
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
            } else if (std::chrono::steady_clock::now() >= deadline) {
                break;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return status;
    }

private:
    pid_t pid = -1;
    std::optional<int> status;
};
