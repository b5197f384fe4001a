// A scripted TCP peer on 127.0.0.1, run on a thread of the test binary: it
// accepts one connection and plays its steps (send, send in one-byte
// segments, stall, read, half-close, reset), so that every transport fault
// can be produced on demand without privileges.
#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

class FaultServer {
public:
    // A step acts on the accepted connection; Receive steps append to `received`.
    using Step = std::function<void(int fd, std::string& received)>;

    // Listens on 127.0.0.1, or on ::1 when `ipv6`, on `port` (0: any free
    // one); gives up when no client comes within `acceptMs`.
    explicit FaultServer(std::vector<Step> steps, int backlog = 8, bool ipv6 = false, int port = 0,
                         int acceptMs = 20000);
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    int Port() const { return FPort; }
    // What the peer received through Receive steps.
    std::string Received() const;
    // Blocks until the script has finished.
    void Join();

    // Steps.
    static Step Send(std::string bytes);
    static Step SendSegments(std::string bytes, int delayMs); // one byte per segment
    static Step Stall(int ms);
    static Step Receive(std::size_t count);
    static Step HalfClose();
    // SO_LINGER 0; the close after the last step then resets the connection.
    static Step Reset();
    // Reads one request head (up to its empty line).
    static Step ReceiveHead();
    // Waits (at most 10 s) for the client to close and notes "<closed>".
    static Step NoteClose();

private:
    void Run(std::vector<Step> steps);

    int FListen = -1;
    int FPort = 0;
    int FAcceptMs = 20000;
    std::string FReceived;
    std::thread FThread;
};

// A scripted peer that serves several connections one after the other on
// one listening socket, each with its own steps, and notes what each got.
class SequentialPeer {
public:
    explicit SequentialPeer(std::vector<std::vector<FaultServer::Step>> AConnections);
    ~SequentialPeer();
    SequentialPeer(const SequentialPeer&) = delete;
    SequentialPeer& operator=(const SequentialPeer&) = delete;
    int Port() const { return FPort; }
    void Join();
    const std::string& Received(std::size_t AConnection) const { return FReceived[AConnection]; }

private:
    int FListen = -1;
    int FPort = 0;
    std::vector<std::string> FReceived;
    std::thread FThread;
};

// A listener whose accept queue is full, so that a further connect never
// completes: the connect time-out without privileges.
class FullBacklog {
public:
    FullBacklog();
    ~FullBacklog();
    int Port() const { return FPort; }

private:
    int FListen = -1;
    int FPort = 0;
    std::vector<int> FClients;
};

// A loopback port on which nothing listens.
int ClosedPort();
