/*
 * A fake POP3 server over TLS for tests. The constructor loads the certificate and key, binds an
 * ephemeral loopback port and starts the accept thread. Each accepted connection gets its own
 * session thread running serve, which answers commands one line at a time from a copy of the
 * account and messages taken under mutex_ for each command. The atomic stop_ flag is checked by
 * every wait loop within 50 ms, and the destructor sets it before joining all the threads.
 */
#include "pop3_fake.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>

namespace fake {

namespace {

// Example: "a\nb" becomes "a\r\nb\r\n". Existing CRLFs stay unchanged, and an empty text becomes
// "\r\n".
std::string crlf(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
    return out;
}

// Lines of a CRLF text, a leading dot doubled, then the terminating dot line.
std::string dotStuffed(const std::string& text, int maxBodyLines = -1) {
    std::string out;
    size_t pos = 0;
    bool inBody = false;
    int bodyLines = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        // A last line without CRLF runs to the end of the text, and pos moves past the end, which
        // ends the loop.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 2;
        // Headers are always sent, and counting starts after the blank line. With a limit of 1,
        // the headers, the blank line and one body line go out. With a limit of 0, the first body
        // line already stops the loop.
        if (inBody && maxBodyLines >= 0 && bodyLines++ >= maxBodyLines) break;
        // A doubled leading dot keeps the client from taking a body line for the terminator.
        if (!line.empty() && line[0] == '.') out += '.';
        out += line + "\r\n";
        if (line.empty()) inBody = true;
    }
    return out + ".\r\n";
}

bool waitReadable(int fd, const std::atomic<bool>& stop) {
    while (!stop) {
        pollfd p{fd, POLLIN, 0};
        // The 50 ms slices let stop be noticed promptly. A poll error also ends the wait with
        // false.
        const int r = poll(&p, 1, 50);
        if (r < 0) return false;
        if (r > 0) return true;
    }
    return false;
}

} // namespace

Pop3Server::Pop3Server(const Pki& pki) {
    // A client that hangs up mid-answer must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    ctx_ = SSL_CTX_new(TLS_server_method());
    if (!ctx_ || SSL_CTX_use_certificate_file(ctx_, pki.cert_file.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx_, pki.key_file.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("pop3 fake: bad certificate");
    listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname then reads back into port_.
    addr.sin_port = 0;
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listenFd_, 8) != 0)
        throw std::runtime_error("pop3 fake: cannot listen");
    socklen_t len = sizeof addr;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The thread starts last, after every member it uses has been set up.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

Pop3Server::~Pop3Server() {
    stop_ = true;
    // The accept thread is joined before sessions_, because it may still be appending to sessions_
    // until it stops.
    acceptThread_.join();
    for (std::thread& t : sessions_)
        t.join();
    close(listenFd_);
    SSL_CTX_free(ctx_);
}

void Pop3Server::setAccount(const std::string& user, const std::string& password) {
    std::lock_guard<std::mutex> lock(mutex_);
    user_ = user;
    password_ = password;
}

void Pop3Server::setMessages(const std::vector<std::string>& messages) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Messages are converted once, at the time they are set, so LIST, STAT and RETR all report the
    // sizes of the CRLF form.
    messages_.clear();
    for (const std::string& m : messages)
        messages_.push_back(crlf(m));
}

std::vector<std::string> Pop3Server::commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

void Pop3Server::acceptLoop() {
    while (waitReadable(listenFd_, stop_)) {
        const int fd = accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        ++connections_;
        std::lock_guard<std::mutex> lock(mutex_);
        sessions_.emplace_back([this, fd] {
            serve(fd);
            close(fd);
        });
    }
}

void Pop3Server::serve(int fd) {
    // silent_ is read when a connection starts, so changing it later affects only new connections.
    if (silent_) {
        // Hold the connection without a word until the client gives up or the test ends.
        char c;
        // Bytes are read and thrown away until the peer closes, a read fails or the test stops.
        while (waitReadable(fd, stop_))
            if (recv(fd, &c, 1, 0) <= 0) return;
        return;
    }
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, fd);
    timeval tv{10, 0};
    // The receive timeout limits how long the handshake and reads can block on a client that
    // stalls.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (SSL_accept(ssl) != 1) {
        SSL_free(ssl);
        return;
    }
    auto send = [ssl](const std::string& s) { SSL_write(ssl, s.data(), static_cast<int>(s.size())); };
    send("+OK POP3 test server ready\r\n");
    std::string buffer, user;
    bool authorised = false;
    for (;;) {
        size_t end;
        while ((end = buffer.find("\r\n")) == std::string::npos) {
            // Data OpenSSL has already decrypted does not show on the socket, so poll is skipped
            // while SSL_pending reports buffered bytes.
            if (SSL_pending(ssl) == 0 && !waitReadable(fd, stop_)) break;
            char chunk[1024];
            const int n = SSL_read(ssl, chunk, sizeof chunk);
            if (n <= 0) break;
            buffer.append(chunk, static_cast<size_t>(n));
        }
        // No complete line means the client closed, a read failed or stop was set, and the session
        // ends.
        if (end == std::string::npos) break;
        const std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 2);
        const size_t space = line.find(' ');
        std::string verb = line.substr(0, space);
        std::transform(verb.begin(), verb.end(), verb.begin(), ::toupper);
        const std::string arg = space == std::string::npos ? std::string() : line.substr(space + 1);
        std::vector<std::string> messages;
        std::string expectedUser, expectedPassword;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            commands_.push_back(verb == "PASS" ? "PASS ***" : line);
            // The copy lets a setMessages call during a session take effect at the next command.
            messages = messages_;
            expectedUser = user_;
            expectedPassword = password_;
        }
        const int count = static_cast<int>(messages.size());
        // This returns 0 for numbers out of range or not numeric. Example: with 3 messages, "2"
        // gives 2 and "4" gives 0.
        auto number = [&](const std::string& s) {
            const int n = std::atoi(s.c_str());
            return n >= 1 && n <= count ? n : 0;
        };
        size_t total = 0;
        for (const std::string& m : messages)
            total += m.size();
        if (verb == "CAPA") {
            send("+OK\r\nUSER\r\nUIDL\r\nTOP\r\n.\r\n");
        } else if (verb == "QUIT") {
            send("+OK bye\r\n");
            break;
        } else if (verb == "NOOP") {
            send("+OK\r\n");
        } else if (!authorised && verb == "USER") {
            user = arg;
            send("+OK\r\n");
        } else if (!authorised && verb == "PASS") {
            // user comes from an earlier USER in this session, so a PASS without USER compares an
            // empty name.
            if (user == expectedUser && arg == expectedPassword) {
                authorised = true;
                ++logins_;
                send("+OK logged in\r\n");
            } else {
                send("-ERR [AUTH] invalid user name or password\r\n");
            }
        } else if (!authorised) {
            send("-ERR not logged in\r\n");
        } else if (verb == "STAT") {
            send("+OK " + std::to_string(count) + " " + std::to_string(total) + "\r\n");
        } else if ((verb == "LIST" || verb == "UIDL") && !arg.empty()) {
            const int n = number(arg);
            if (n == 0)
                send("-ERR no such message\r\n");
            else
                send("+OK " + std::to_string(n) + " " +
                     (verb == "LIST" ? std::to_string(messages[n - 1].size()) : "uid" + std::to_string(n)) +
                     "\r\n");
        } else if (verb == "LIST" || verb == "UIDL") {
            std::string out = "+OK " + std::to_string(count) + " messages\r\n";
            for (int i = 1; i <= count; ++i)
                out += std::to_string(i) + " " +
                       (verb == "LIST" ? std::to_string(messages[i - 1].size()) : "uid" + std::to_string(i)) +
                       "\r\n";
            send(out + ".\r\n");
        } else if (verb == "RETR" || verb == "TOP") {
            const int n = number(arg);
            if (n == 0) {
                send("-ERR no such message\r\n");
            } else {
                const int lines = verb == "TOP" ? std::atoi(arg.substr(arg.find(' ') + 1).c_str()) : -1;
                // The octet count is the whole message's size, even for a TOP that sends only part
                // of it.
                send("+OK " + std::to_string(messages[n - 1].size()) + " octets\r\n" +
                     dotStuffed(messages[n - 1], lines));
            }
        } else {
            send("-ERR unknown command\r\n");
        }
    }
    // The TLS session is closed after QUIT and also when the connection drops.
    SSL_shutdown(ssl);
    SSL_free(ssl);
}

} // namespace fake
