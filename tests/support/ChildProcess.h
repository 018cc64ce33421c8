#pragma once

#include <cstdio>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs a program for the life of the object; its stdout can be read line by line, and with Input
// its stdin written.
class ChildProcess {
public:
    enum class Stdin { Inherited, Input };

    explicit ChildProcess(std::vector<std::string> arguments, Stdin stdinFrom = Stdin::Inherited)
    {
        int output[2];
        if (pipe(output) != 0) {
            return;
        }
        int input[2] = {-1, -1};
        if (stdinFrom == Stdin::Input && pipe(input) != 0) {
            close(output[0]);
            close(output[1]);
            return;
        }
        // Made before the fork: the child of a program with threads allocates nothing.
        std::vector<char *> argv;
        argv.reserve(arguments.size() + 1);
        for (auto &argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives the test
            dup2(output[1], STDOUT_FILENO);
            close(output[0]);
            close(output[1]);
            if (input[0] >= 0) {
                dup2(input[0], STDIN_FILENO);
                close(input[0]);
                close(input[1]);
            }
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(output[1]);
        stdoutStream = fdopen(output[0], "r");
        if (input[0] >= 0) {
            close(input[0]);
            stdinStream = fdopen(input[1], "w");
        }
    }

    ~ChildProcess()
    {
        if (stdinStream != nullptr) {
            fclose(stdinStream);
            stdinStream = nullptr;
        }
        if (pid > 0) {
            kill(pid, SIGTERM);
            for (int waited = 0; waitpid(pid, nullptr, WNOHANG) == 0; ++waited) {
                if (waited == 50) {
                    kill(pid, SIGKILL);
                    waitpid(pid, nullptr, 0);
                    break;
                }
                usleep(100000);
            }
        }
        if (stdoutStream != nullptr) {
            fclose(stdoutStream);
        }
    }

    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // The next line of the child's stdout without its line break; empty at end of output.
    std::string ReadLine()
    {
        std::string line;
        if (stdoutStream == nullptr) {
            return line;
        }
        for (int c = fgetc(stdoutStream); c != EOF && c != '\n'; c = fgetc(stdoutStream)) {
            line.push_back(static_cast<char>(c));
        }
        return line;
    }

    // Writes a line to the child's stdin (made with Stdin::Input); false when it cannot be written.
    bool WriteLine(const std::string &line)
    {
        return stdinStream != nullptr && std::fputs((line + "\n").c_str(), stdinStream) >= 0 &&
               std::fflush(stdinStream) == 0;
    }

    // Sends the child a signal.
    void Signal(int number) const
    {
        if (pid > 0) {
            kill(pid, number);
        }
    }

    // Waits for the child to end.
    void Wait()
    {
        if (pid > 0) {
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

private:
    pid_t pid = -1;
    FILE *stdoutStream = nullptr;
    FILE *stdinStream = nullptr;
};
