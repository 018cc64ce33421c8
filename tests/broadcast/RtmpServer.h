/*
 * Runs an RTMP server for a test through a shell script and reads its statistics page over HTTP.
 * The constructor picks two loopback ports and starts the script, and the destructor stops it. The
 * folder and both ports go into each script call, so start and stop speak of the same instance,
 * and a test can stop the server and bring it back at the same address.
 */
#pragma once

#include "support/TemporaryFolder.h"

#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// The local RTMP server of scripts/rtmp-server.sh on ports the system chose, with its statistics.
class RtmpServer {
public:
    // Start runs in the body because the script call needs the folder and both ports already
    // initialised.
    RtmpServer() : port(FreePort()), statPort(FreePort()) { Start(); }
    ~RtmpServer() { Stop(); }

    bool Start() { return Script("start") == 0; }
    void Stop() { Script("stop"); }

    std::string Base() const { return "rtmp://127.0.0.1:" + std::to_string(port) + "/live"; }
    int Port() const { return port; }

    // Bytes received so far for the stream; -1 when the server does not know it.
    long long BytesIn(const std::string &key) const
    {
        // A server that is down makes curl print nothing, so the search below fails and the result
        // is -1.
        const std::string xml = Capture("curl -s --max-time 2 http://127.0.0.1:" + std::to_string(statPort) + "/stat");
        const std::regex stream("<stream>\\s*<name>" + key + "</name>[\\s\\S]*?<bytes_in>(\\d+)</bytes_in>");
        std::smatch match;
        return std::regex_search(xml, match, stream) ? std::stoll(match[1]) : -1;
    }

    static std::string Capture(const std::string &command)
    {
        std::string output;
        if (FILE *pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
                output.append(buffer, got);
            }
            pclose(pipe);
        }
        return output;
    }

private:
    static int FreePort()
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port stays 0, which lets the system choose one; getsockname then tells which.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            close(fd);
            return 0;
        }
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        close(fd);
        return ntohs(address.sin_port);
    }

    int Script(const char *action) const
    {
        const std::string command = std::string(VESK_SOURCE_DIR "/scripts/rtmp-server.sh ") + action + " " +
                                    folder.Path() + " " + std::to_string(port) + " " + std::to_string(statPort);
        return std::system(command.c_str());
    }

    // Still there while the destructor's body runs the stop script.
    TemporaryFolder folder;
    int port;
    int statPort;
};
