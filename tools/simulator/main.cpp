// VeskPlatformSimulator: the platform's web API for local runs and tests.
//
//   VeskPlatformSimulator [--api-port N] [--site-port N] [--rtmp rtmp://127.0.0.1:1935/live]
//                         [--qr-expiry SECONDS] [--auto-confirm SECONDS] [--token TOKEN]...
//
// Port 0 lets the system choose. The first line on stdout names the two origins.

#include "PlatformSimulator.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <string>

namespace {

int Usage(const char *program)
{
    std::fprintf(stderr,
                 "usage: %s [--api-port N] [--site-port N] [--rtmp URL] [--qr-expiry SECONDS] "
                 "[--auto-confirm SECONDS] [--token TOKEN]...\n",
                 program);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    PlatformSimulator::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) {
            return Usage(argv[0]);
        }
        const char *value = argv[++i];
        if (flag == "--api-port") {
            options.apiPort = std::atoi(value);
        } else if (flag == "--site-port") {
            options.sitePort = std::atoi(value);
        } else if (flag == "--rtmp") {
            options.rtmpBase = value;
        } else if (flag == "--qr-expiry") {
            options.qrExpirySeconds = std::atoi(value);
        } else if (flag == "--auto-confirm") {
            options.autoConfirmSeconds = std::atoi(value);
        } else if (flag == "--token") {
            options.tokens.emplace_back(value);
        } else {
            return Usage(argv[0]);
        }
    }

    // The server threads inherit a mask without SIGINT and SIGTERM; main waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    options.liveStarted = [](const std::string &playAddress) {
        std::printf("live: watch with ffplay %s\n", playAddress.c_str());
        std::fflush(stdout);
    };
    PlatformSimulator simulator(options);
    if (!simulator.Start()) {
        std::fprintf(stderr, "VeskPlatformSimulator: cannot listen on %s ports %d and %d\n",
                     options.bindAddress.c_str(), options.apiPort, options.sitePort);
        return 1;
    }
    std::printf("api=%s site=%s\n", simulator.ApiOrigin().c_str(), simulator.SiteOrigin().c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&stopSignals, &received);
    simulator.Stop();
    return 0;
}
