// A fake of the fund's insurance-status and care-history services for the tests: HTTPS on
// 127.0.0.1 with a certificate of a throwaway CA made at start; every request is recorded and
// answered by the handler set for its SOAPAction.
#pragma once

#include <QByteArray>
#include <QString>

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

namespace zk::test {

struct SoapRequest {
    std::string path, action, contentType, userAgent, body;
};

struct SoapReply {
    int status = 200;
    std::string body;
};

class FakeSoap {
  public:
    explicit FakeSoap(const std::string& dir);
    ~FakeSoap();
    FakeSoap(const FakeSoap&) = delete;
    FakeSoap& operator=(const FakeSoap&) = delete;

    QString url(const QString& path) const;
    QString caFile() const { return QString::fromStdString(m_ca); }
    void on(const std::string& action, std::function<SoapReply(const SoapRequest&)> handler);
    void on(const std::string& action, SoapReply reply);
    std::vector<SoapRequest> requests() const;
    void clear();

  private:
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    std::string m_ca;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<SoapRequest> m_requests;
    std::map<std::string, std::function<SoapReply(const SoapRequest&)>> m_handlers;
};

// A SOAP answer around body, and a fault.
std::string soapEnvelope(const std::string& body);
std::string soapFault(const std::string& text);

} // namespace zk::test
