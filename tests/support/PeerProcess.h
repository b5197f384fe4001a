// A real peer program (SOCKS server, resolver, TLS server) run for one test: started in
// its own process group on a free loopback port with its own files in a
// temporary folder, and stopped with that group when the object goes away.
#pragma once

#include "TestSupport.h"

#include <string>
#include <vector>

class PeerProcess {
public:
    // `argv[0]` must be an absolute path; a missing program fails the test.
    explicit PeerProcess(std::vector<std::string> argv);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Blocks until something accepts TCP connections on 127.0.0.1:port.
    bool WaitForTcp(int port, int timeoutMs = 10000) const;
    bool Running() const { return FPid > 0; }

private:
    int FPid = -1;
};

// A socket of `type` (SOCK_STREAM, SOCK_DGRAM) bound to 127.0.0.1 on a port
// the system picked, which goes to `port`; the caller closes the socket.
int BindLoopback(int type, int& port);
// A TCP (and UDP) port on loopback that was free a moment ago.
int FreeLoopbackPort();
