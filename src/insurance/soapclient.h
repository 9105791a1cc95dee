#pragma once
// One SOAP call over HTTPS with libcurl: the peer's certificate and host name are checked, a CA
// bundle from the settings serves private CAs, the institution's proxy is used when it has one, and
// every call ends within its timeouts. Safe to run off the window's thread (touches no Qt object).

#include <QByteArray>
#include <QString>

namespace zk::insurance {

struct SoapCall {
    QString url;
    QString action;    // SOAPAction, sent in double quotes
    QByteArray body;   // the envelope as it goes on the wire
    QString caBundle;  // empty: the system's CA store
    QString proxyHost; // empty: no proxy
    QString proxyUser, proxyPassword;
    int connectTimeoutSec = 10;
    int timeoutSec = 30;
};

struct SoapAnswer {
    bool transportOk = false; // an HTTP answer arrived
    long httpStatus = 0;
    QByteArray body;
    QString error; // transport failure text (no secrets in it)
};

SoapAnswer postSoap(const SoapCall& call);

// Text placed inside an XML element or attribute.
QString xmlEscape(const QString& s);

// The transport settings shared by both services (section "TALVE" of the settings file).
struct TransportSettings {
    QString caBundle;
    int connectTimeoutSec = 10;
    int timeoutSec = 30;
};
TransportSettings transportSettings();

} // namespace zk::insurance
