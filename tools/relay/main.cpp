// VeskShapingRelay <target port> [target host]: relays 127.0.0.1:<printed port> to the target and
// reads commands from its input, one a line: "rate <kbit/s>" (0: unlimited), "delay <ms>",
// "blackout <ms>". Prints "port <n>" once it listens.
#include "ShapingRelay.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <target port> [target host]\n", argv[0]);
        return 2;
    }
    ShapingRelay relay(argc > 2 ? argv[2] : "127.0.0.1", std::stoi(argv[1]));
    if (relay.Port() == 0) {
        std::fprintf(stderr, "could not listen\n");
        return 1;
    }
    std::printf("port %d\n", relay.Port());
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream command(line);
        std::string name;
        int value = 0;
        if (!(command >> name >> value)) {
            continue;
        }
        if (name == "rate") {
            relay.SetRate(value);
        } else if (name == "delay") {
            relay.SetDelay(value);
        } else if (name == "blackout") {
            relay.BlackOut(value);
        } else {
            std::fprintf(stderr, "unknown command: %s\n", name.c_str());
        }
    }
    return 0;
}
