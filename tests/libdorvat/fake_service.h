// A fake e-report service for the tests: HTTPS on 127.0.0.1 with a certificate from a throwaway
// CA made at start, recording every request and answering from fixtures set by the test.
#pragma once

#include "testpki.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace fake {

struct Request {
    std::string action; // SOAPAction header
    std::string content_type;
    std::string user_agent;
    std::string connection;
    std::string body;
};

struct Answer {
    int status = 200;
    std::string body;
    std::string content_type = "text/xml; charset=utf-8";
    size_t piece = 0;     // when set, the body is sent in chunks of this many bytes
    size_t cut_after = 0; // when set, the connection is closed after this many bytes of the body
    int delay_ms = 0;     // silence before the answer starts
    // When set, the body is made on the fly, chunk by chunk (an empty chunk ends it).
    std::function<std::string(size_t offset)> stream = nullptr;
};

class Service {
  public:
    // The service stops by itself after `lifetime_seconds`, so a stuck test never hangs for long.
    explicit Service(const Pki& pki, int lifetime_seconds = 100);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    std::string url() const; // scheme, host and port
    int port() const { return port_; }
    void on(const std::string& action, Answer answer);
    void on(const std::string& action, std::function<Answer(const Request&)> handler);
    void clear();
    std::vector<Request> requests() const;
    size_t bytes_sent() const; // body bytes of streamed answers handed to the connection

  private:
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    std::thread watchdog_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stop_cv_;
    bool stopping_ = false;
    std::vector<Request> requests_;
    std::shared_ptr<std::atomic<size_t>> sent_ = std::make_shared<std::atomic<size_t>>(0);
    std::map<std::string, std::function<Answer(const Request&)>> handlers_;
};

// The envelope the service answers with, around `body`.
std::string envelope(const std::string& body);
// Inflates the gzip stream at the start of `data`; *used receives the bytes it occupied and
// *complete whether the stream ended properly.
std::string gunzip(const std::string& data, size_t* used = nullptr, bool* complete = nullptr);

// A SOAP fault; `detail` goes inside <detail>.
std::string fault(const std::string& detail);

} // namespace fake
