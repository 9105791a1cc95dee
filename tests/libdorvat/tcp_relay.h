// A TCP relay on 127.0.0.1 in front of the fake service, for the transport's network paths:
// it can drop the first connections (a failed transfer) or act as an HTTP CONNECT proxy.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fake {

class Relay {
  public:
    struct Options {
        int target_port = 0; // where accepted connections are forwarded
        int drop_first = 0;  // this many connections are closed at once
        bool proxy = false;  // expect "CONNECT host:port" first and answer it
    };
    explicit Relay(Options options);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    int port() const { return port_; }
    int connections() const { return connections_; }
    std::vector<std::string> proxy_requests() const; // the CONNECT request heads received

  private:
    void run();
    void serve(int client);

    Options options_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> proxy_requests_;
    std::thread thread_;
};

} // namespace fake
