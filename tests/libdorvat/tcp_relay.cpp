/*
 * Runs a loopback TCP relay on its own thread. The constructor binds a port the kernel chooses and
 * starts run(), which accepts one connection at a time, closes the first drop_first of them and
 * passes the rest to serve(). serve() may first read and record an HTTP request head and answer a
 * CONNECT; it then copies bytes between the client and target_port until either side closes. The
 * destructor sets stop_, which both loops check every 50 ms, and joins the thread before closing
 * the listener.
 */
#include "tcp_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace fake {

namespace {

int connect_local(int port) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
    if (s >= 0) close(s);
    return -1;
}

// Loops because send may write only part of the buffer. MSG_NOSIGNAL makes a vanished peer return
// an error instead of raising SIGPIPE.
bool send_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

} // namespace

Relay::Relay(Options options) : options_(options) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Binding port 0 lets the kernel pick a free port; getsockname then reads the chosen port back
    // into a.
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("relay: cannot listen");
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

Relay::~Relay() {
    stop_ = true;
    thread_.join();
    close(listener_);
}

std::vector<std::string> Relay::proxy_requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return proxy_requests_;
}

// Serves one connection at a time; gives up by itself after a while.
void Relay::run() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(100);
    while (!stop_ && std::chrono::steady_clock::now() < deadline) {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // Dropped connections are counted too, so with drop_first 2 the third connection is the
        // first one served.
        int n = ++connections_;
        if (n <= options_.drop_first) {
            close(client);
            continue;
        }
        serve(client);
        close(client);
    }
}

void Relay::serve(int client) {
    if (options_.proxy) {
        std::string head;
        char c;
        // Reads one byte per recv, so bytes after the blank line are left for the relay loop.
        // Reading stops at 8192 bytes even if no blank line arrives.
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192) {
            pollfd p{client, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0 || recv(client, &c, 1, 0) != 1) return;
            head += c;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            proxy_requests_.push_back(head);
        }
        // A head that is not a CONNECT is still recorded, and its connection is then closed
        // without an answer.
        if (head.rfind("CONNECT ", 0) != 0) return;
        const std::string ok = "HTTP/1.1 200 Connection established\r\n\r\n";
        if (!send_all(client, ok.data(), ok.size())) return;
    }
    int server = connect_local(options_.target_port);
    if (server < 0) return;
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    char buf[16384];
    while (!stop_) {
        if (poll(fds, 2, 50) < 0) break;
        bool done = false;
        for (int k = 0; k < 2 && !done; ++k) {
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = recv(fds[k].fd, buf, sizeof buf, 0);
            // Data read from fds[k] is written to fds[1 - k]. An end or a failure on either side
            // stops both directions.
            done = n <= 0 || !send_all(fds[1 - k].fd, buf, size_t(n));
        }
        if (done) break;
    }
    close(server);
}

} // namespace fake
