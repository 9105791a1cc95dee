// A line-based POP3 server for the tests: TLS on 127.0.0.1 with a certificate from a throwaway CA
// (see testpki.h), one mailbox with a configurable user, password and messages. Messages stay in
// the mailbox; every command received is recorded (the PASS argument as "***").
#pragma once

#include "testpki.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace fake {

class Pop3Server {
  public:
    explicit Pop3Server(const Pki& pki);
    ~Pop3Server();
    Pop3Server(const Pop3Server&) = delete;
    Pop3Server& operator=(const Pop3Server&) = delete;

    int port() const { return port_; }
    void setAccount(const std::string& user, const std::string& password);
    // Raw message texts; bare LF line ends are sent as CRLF.
    void setMessages(const std::vector<std::string>& messages);
    // Silent: connections are accepted but never answered (a server that hangs).
    void setSilent(bool silent) { silent_ = silent; }

    std::vector<std::string> commands() const;
    int logins() const { return logins_; }
    int connections() const { return connections_; }

  private:
    void acceptLoop();
    void serve(int fd);

    SSL_CTX* ctx_ = nullptr;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> silent_{false};
    std::atomic<int> logins_{0};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::string user_ = "user", password_ = "secret";
    std::vector<std::string> messages_;
    std::vector<std::string> commands_;
    std::vector<std::thread> sessions_;
    std::thread acceptThread_;
};

} // namespace fake
