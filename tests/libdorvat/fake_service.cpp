/*
 * Runs a loopback HTTPS server for tests: the constructor registers one POST route, binds a free
 * port, starts the listener thread and a watchdog thread, and returns only once the server is
 * running. For each request, the route logs a copy and looks up a handler by its SOAPAction. It
 * then sends the handler's Answer in one of several ways: whole, with a delay, in chunks, cut
 * short, or generated on the fly. `on`, `clear` and `requests` share `mutex_` with the route.
 * `bytes_sent` reads an atomic counter that streamed answers add to.
 */
#include "fake_service.h"

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace fake {

// Throws if the certificate pair is unusable or no port can be bound, so a constructed Service is
// always listening.
Service::Service(const Pki& pki, int lifetime_seconds)
    : server_(std::make_unique<httplib::SSLServer>(pki.cert_file.c_str(), pki.key_file.c_str())) {
    if (!server_->is_valid()) throw std::runtime_error("fake service: bad certificate");
    server_->set_read_timeout(5, 0);
    server_->set_write_timeout(5, 0);
    server_->Post("/ejelentes/EJELSoapHttpPort", [this](const httplib::Request& req, httplib::Response& res) {
        Request r{req.get_header_value("SOAPAction"), req.get_header_value("Content-Type"),
                  req.get_header_value("User-Agent"), req.get_header_value("Connection"), req.body};
        // The handler is copied out under the lock and called after it is released, so a slow
        // handler never blocks `on` or `requests` on the test thread.
        std::function<Answer(const Request&)> handler;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(r);
            auto it = handlers_.find(r.action);
            if (it != handlers_.end()) handler = it->second;
        }
        // An action with no handler gets a 404 with an empty body.
        Answer a = handler ? handler(r) : Answer{404, "", "text/plain", 0};
        if (a.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a.delay_ms));
        res.status = a.status;
        if (a.stream) {
            // The stream function and the shared counter are copied into the provider because it
            // runs after this handler returns.
            auto stream = a.stream;
            auto sent = sent_;
            res.set_chunked_content_provider(a.content_type.c_str(),
                                             [stream, sent](size_t offset, httplib::DataSink& sink) {
                                                 std::string chunk = stream(offset);
                                                 // An empty chunk ends the chunked body; a failed
                                                 // write returns false and aborts the response.
                                                 if (chunk.empty()) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 *sent += chunk.size();
                                                 return sink.write(chunk.data(), chunk.size());
                                             });
            return;
        }
        // With neither piece nor cut set, the body goes out in one piece with a Content-Length.
        if (a.piece == 0 && a.cut_after == 0) {
            res.set_content(a.body, a.content_type.c_str());
            return;
        }
        auto body = std::make_shared<std::string>(a.body);
        // A zero setting means "the whole body": piece = size gives one write and cut = size never
        // cuts. For example, a 10-byte body with cut_after 4 announces length 10, writes 4 bytes,
        // then returns false at offset 4.
        size_t piece = a.piece ? a.piece : body->size();
        size_t cut = a.cut_after ? a.cut_after : body->size();
        // A fixed length is announced unless the body is sent in pieces; a cut closes the
        // connection after `cut` bytes either way.
        auto provider = [body, piece, cut](size_t offset, httplib::DataSink& sink) {
            // The end check comes before the cut check, so a cut equal to the body size still
            // finishes normally.
            if (offset >= body->size()) {
                sink.done();
                return true;
            }
            if (offset >= cut) return false;
            return sink.write(body->data() + offset, std::min({piece, body->size() - offset, cut - offset}));
        };
        if (a.piece)
            res.set_chunked_content_provider(a.content_type.c_str(), provider);
        else
            res.set_content_provider(body->size(), a.content_type.c_str(),
                                     [provider](size_t offset, size_t, httplib::DataSink& sink) {
                                         return provider(offset, sink);
                                     });
    });
    // Binding to any free port lets several services and test runs coexist.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("fake service: cannot bind");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The watchdog wakes when the lifetime ends or when the destructor sets `stopping_`. It
    // releases `mutex_` before calling `stop`, which makes `listen_after_bind` return.
    watchdog_ = std::thread([this, lifetime_seconds] {
        std::unique_lock<std::mutex> lock(mutex_);
        stop_cv_.wait_for(lock, std::chrono::seconds(lifetime_seconds), [this] { return stopping_; });
        lock.unlock();
        server_->stop();
    });
    // Busy-waits so a request sent right after construction does not race the listener start.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

Service::~Service() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    stop_cv_.notify_all();
    // The watchdog is joined first because its `stop` call is what lets the listener thread
    // finish; joining `thread_` first would wait out the whole lifetime.
    watchdog_.join();
    thread_.join();
}

std::string Service::url() const {
    return "https://127.0.0.1:" + std::to_string(port_);
}

void Service::on(const std::string& action, Answer answer) {
    // Each request receives its own copy of the fixed answer.
    on(action, [answer](const Request&) { return answer; });
}

void Service::on(const std::string& action, std::function<Answer(const Request&)> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces any earlier handler for the same action.
    handlers_[action] = std::move(handler);
}

void Service::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    *sent_ = 0;
    handlers_.clear();
    requests_.clear();
}

size_t Service::bytes_sent() const {
    return *sent_;
}

std::vector<Request> Service::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::string envelope(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:ns0=\"urn:test\">\n"
           "  <env:Header/>\n  <env:Body>\n" +
           body + "\n  </env:Body>\n</env:Envelope>\n";
}

// The window bits 16 + MAX_WBITS make zlib expect a gzip header. Inflating stops at the end of the
// first gzip stream, so bytes after it stay unread and `*used` tells where they begin. If input
// runs out first, `rc` is not Z_STREAM_END and `*complete` is false. If init fails, an empty
// string is returned and the out-parameters are left as they were.
std::string gunzip(const std::string& data, size_t* used, bool* complete) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::string();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    std::string out;
    char buf[4096];
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    } while (rc == Z_OK);
    if (used) *used = z.total_in;
    if (complete) *complete = rc == Z_STREAM_END;
    inflateEnd(&z);
    return out;
}

std::string fault(const std::string& detail) {
    // An empty `detail` leaves out the `<detail>` element altogether.
    return envelope("<env:Fault><faultcode>env:Server</faultcode><faultstring>hiba</faultstring>" +
                    (detail.empty() ? std::string() : "<detail>" + detail + "</detail>") + "</env:Fault>");
}

} // namespace fake
