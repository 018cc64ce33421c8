#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/types.h>

// A process's resident memory in KiB, from the kernel's figures (VmRSS); 0 once it is gone.
inline long ResidentKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        long kib = 0;
        if (std::sscanf(line.c_str(), "VmRSS: %ld kB", &kib) == 1) {
            return kib;
        }
    }
    return 0;
}
