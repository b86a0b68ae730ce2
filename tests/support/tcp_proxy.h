#pragma once
// A TCP relay on a loopback port of its own in front of a server port (the Firebird server's
// 3050): the client talks to the server through it, and the test can take the "server" away and
// bring it back without touching the real one, which other tests share.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class TTcpProxy
{
  public:
    explicit TTcpProxy(std::uint16_t targetPort = 3050);
    ~TTcpProxy();
    TTcpProxy(const TTcpProxy &) = delete;
    TTcpProxy &operator=(const TTcpProxy &) = delete;

    // The port clients connect to (127.0.0.1); 0 when no port could be had.
    std::uint16_t Port() const { return FPort; }
    // Server gone: every connection through the relay is cut, and every new one is cut as soon as
    // it is made. Returns when the cut connections are closed.
    void Down();
    // Server back: new connections reach the server again.
    void Up();

  private:
    void Loop();
    void Command(int command);

    std::uint16_t FTargetPort;
    std::uint16_t FPort = 0;
    int FListen = -1;
    int FWake[2] = {-1, -1};
    std::thread FThread;
    std::mutex FMutex;
    std::condition_variable FDone;
    int FPending = 0;   // command waiting for the relay thread (0: none)
    bool FDown = false; // only the relay thread reads it after start
};
