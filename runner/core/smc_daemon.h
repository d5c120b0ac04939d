#pragma once
// The root SMC daemon: a Unix-domain socket that only its user and root can reach, serving
// one client at a time with text lines (PING, QUIT, FANSET index mode [speedhex]).
#include <cstdint>
#include <string>
#include <sys/socket.h>

#include "line_sink.h"

class SMCService;

struct DaemonConfig {
    std::string socketPath;
    uint32_t userUid = 0;
    SMCService *service = nullptr;
    // Tests only: the daemon returns 0 once this descriptor becomes readable. -1 serves for ever.
    int stopFd = -1;
    LineSink err = stderrLines();
    // Tests only: stand-ins for the system calls whose failures the start-up reports.
    int (*socketCall)(int, int, int) = ::socket;
    int (*listenCall)(int, int) = ::listen;
};

// Sets up the socket and serves clients; returns only on a start failure (10 socket, 11 path
// too long, 12 bind, 13 listen) or through the stop descriptor.
int runSMCDaemon(const DaemonConfig &config);

// Serves one connection until the client closes, a read fails, it sends "QUIT", or its pending
// text passes kMaxPendingLine without a line feed. The caller closes the descriptor.
void handleDaemonClient(int clientFd, SMCService &service);
constexpr size_t kMaxPendingLine = 4096;

// One command line in, its reply (without line feed) out.
std::string processDaemonCommand(const std::string &line, SMCService &service);

// Whether index names a fan the SMC lists: 0 to FNum - 1, and one digit (the key text "F" +
// index + suffix is cut to four characters, so index 10 would name another key).
bool fanIndexListed(int64_t index, SMCService &service);
