#include "fake_service.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace fake {

namespace {

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("certificate set-up failed: ") + what);
}

void add_ext(X509* cert, X509V3_CTX* ctx, int nid, const std::string& value) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value.c_str());
    check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

X509* make_cert(EVP_PKEY* key, const std::string& cn, X509* issuer, EVP_PKEY* issuer_key,
                const std::string& san) {
    static long serial = 1;
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 7 * 86400);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer ? issuer : x, x, nullptr, nullptr, 0);
    add_ext(x, &ctx, NID_subject_key_identifier, "hash");
    if (issuer) {
        add_ext(x, &ctx, NID_authority_key_identifier, "keyid:always");
        add_ext(x, &ctx, NID_basic_constraints, "CA:FALSE");
        add_ext(x, &ctx, NID_ext_key_usage, "serverAuth");
        add_ext(x, &ctx, NID_subject_alt_name, san);
    } else {
        add_ext(x, &ctx, NID_basic_constraints, "critical,CA:TRUE");
        add_ext(x, &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    check(X509_sign(x, issuer_key ? issuer_key : key, EVP_sha256()) > 0, "sign");
    return x;
}

void write_pem(const std::string& path, X509* cert, EVP_PKEY* key) {
    FILE* f = fopen(path.c_str(), "w");
    check(f != nullptr, path.c_str());
    if (cert) PEM_write_X509(f, cert);
    if (key) PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    fclose(f);
}

} // namespace

Pki Pki::make(const std::string& dir, const std::string& name, const std::string& san) {
    Pki p;
    p.dir = dir;
    p.ca_file = dir + "/" + name + "-ca.pem";
    p.cert_file = dir + "/" + name + "-server.pem";
    p.key_file = dir + "/" + name + "-server.key";
    EVP_PKEY* ca_key = EVP_EC_gen("P-256");
    EVP_PKEY* key = EVP_EC_gen("P-256");
    check(ca_key && key, "key");
    X509* ca = make_cert(ca_key, name + " test CA", nullptr, nullptr, "");
    X509* cert = make_cert(key, "e-report test service", ca, ca_key, san);
    write_pem(p.ca_file, ca, nullptr);
    write_pem(p.cert_file, cert, nullptr);
    write_pem(p.key_file, nullptr, key);
    X509_free(cert);
    X509_free(ca);
    EVP_PKEY_free(key);
    EVP_PKEY_free(ca_key);
    return p;
}

Service::Service(const Pki& pki)
    : server_(std::make_unique<httplib::SSLServer>(pki.cert_file.c_str(), pki.key_file.c_str())) {
    if (!server_->is_valid()) throw std::runtime_error("fake service: bad certificate");
    server_->set_read_timeout(5, 0);
    server_->set_write_timeout(5, 0);
    server_->Post("/ejelentes/EJELSoapHttpPort", [this](const httplib::Request& req, httplib::Response& res) {
        Request r{req.get_header_value("SOAPAction"), req.get_header_value("Content-Type"),
                  req.get_header_value("User-Agent"), req.get_header_value("Connection"), req.body};
        std::function<Answer(const Request&)> handler;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(r);
            auto it = handlers_.find(r.action);
            if (it != handlers_.end()) handler = it->second;
        }
        Answer a = handler ? handler(r) : Answer{404, "", "text/plain", 0};
        if (a.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a.delay_ms));
        res.status = a.status;
        if (a.stream) {
            auto stream = a.stream;
            auto sent = sent_;
            res.set_chunked_content_provider(a.content_type.c_str(),
                                             [stream, sent](size_t offset, httplib::DataSink& sink) {
                                                 std::string chunk = stream(offset);
                                                 if (chunk.empty()) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 *sent += chunk.size();
                                                 return sink.write(chunk.data(), chunk.size());
                                             });
            return;
        }
        if (a.piece == 0 && a.cut_after == 0) {
            res.set_content(a.body, a.content_type.c_str());
            return;
        }
        auto body = std::make_shared<std::string>(a.body);
        size_t piece = a.piece ? a.piece : body->size();
        size_t cut = a.cut_after ? a.cut_after : body->size();
        // A fixed length is announced unless the body is sent in pieces; a cut closes the
        // connection after `cut` bytes either way.
        auto provider = [body, piece, cut](size_t offset, httplib::DataSink& sink) {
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
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("fake service: cannot bind");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The service never outlives a stuck test for long.
    watchdog_ = std::thread([this] {
        std::unique_lock<std::mutex> lock(mutex_);
        stop_cv_.wait_for(lock, std::chrono::seconds(100), [this] { return stopping_; });
        lock.unlock();
        server_->stop();
    });
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

Service::~Service() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    stop_cv_.notify_all();
    watchdog_.join();
    thread_.join();
}

std::string Service::url() const {
    return "https://127.0.0.1:" + std::to_string(port_);
}

void Service::on(const std::string& action, Answer answer) {
    on(action, [answer](const Request&) { return answer; });
}

void Service::on(const std::string& action, std::function<Answer(const Request&)> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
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

std::string fault(const std::string& detail) {
    return envelope("<env:Fault><faultcode>env:Server</faultcode><faultstring>hiba</faultstring>" +
                    (detail.empty() ? std::string() : "<detail>" + detail + "</detail>") + "</env:Fault>");
}

} // namespace fake
