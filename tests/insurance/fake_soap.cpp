#include "fake_soap.h"

#include "testpki.h"

#include <httplib.h>

#include <stdexcept>

namespace zk::test {

FakeSoap::FakeSoap(const std::string& dir) {
    const fake::Pki pki = fake::Pki::make(dir, "insurance", "IP:127.0.0.1,DNS:localhost");
    m_ca = pki.ca_file;
    m_server = std::make_unique<httplib::SSLServer>(pki.cert_file.c_str(), pki.key_file.c_str());
    if (!m_server->is_valid()) throw std::runtime_error("fake service: bad certificate");
    m_server->set_read_timeout(5, 0);
    m_server->set_write_timeout(5, 0);
    m_server->Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        SoapRequest r{req.path, req.get_header_value("SOAPAction"), req.get_header_value("Content-Type"),
                      req.get_header_value("User-Agent"), req.body};
        // The handler is copied out under the lock and run after the lock is released. A slow
        // handler therefore does not block on() or requests() on the test thread, and a handler
        // that calls requests() does not deadlock.
        std::function<SoapReply(const SoapRequest&)> handler;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The request is logged before the lookup, so requests() also counts requests that
            // were answered 404.
            m_requests.push_back(r);
            auto it = m_handlers.find(r.action);
            if (it != m_handlers.end()) handler = it->second;
        }
        const SoapReply a = handler ? handler(r) : SoapReply{404, ""};
        res.status = a.status;
        res.set_content(a.body, "text/xml; charset=utf-8");
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("fake service: cannot bind");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Polls in 1 ms steps so that a request sent right after construction does not race the start
    // of the accept loop.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeSoap::~FakeSoap() {
    // Joining here, before the members are destroyed, keeps the handler lambda from using this
    // after destruction.
    m_server->stop();
    m_thread.join();
}

QString FakeSoap::url(const QString& path) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void FakeSoap::on(const std::string& action, std::function<SoapReply(const SoapRequest&)> handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers[action] = std::move(handler);
}

void FakeSoap::on(const std::string& action, SoapReply reply) {
    on(action, [reply](const SoapRequest&) { return reply; });
}

std::vector<SoapRequest> FakeSoap::requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void FakeSoap::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Handlers are dropped as well as the log, so each action answers 404 until on() is called
    // again.
    m_requests.clear();
    m_handlers.clear();
}

std::string soapEnvelope(const std::string& body) {
    // body is inserted as is, not escaped, so callers pass ready-made XML.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:ns0=\"urn:test\">\n"
           "<env:Header/>\n<env:Body>\n" +
           body + "\n</env:Body>\n</env:Envelope>\n";
}

std::string soapFault(const std::string& text) {
    return soapEnvelope("<env:Fault><faultcode>env:Server</faultcode><faultstring>" + text +
                        "</faultstring></env:Fault>");
}

} // namespace zk::test
