#pragma once
// Connection test of an outside service: name resolution, connection, TLS handshake with the
// certificate checked (against a CA bundle or the system's store, host name included), then a
// harmless call where one exists: an empty SOAP envelope (no credentials) for the SOAP services, a
// GET for web pages, the greeting for a POP3 server. Says in Hungarian what failed. Only https and
// pop3s addresses are reached; anything else is refused before a connection is made. Blocking: run
// it off the window's thread (runInBackground).

#include <QString>

namespace zk {

enum class ProbeKind { Soap, Pop3, Web };

struct ProbeRequest {
    QString url; // https://… (Soap, Web) or pop3s://host:port/ (Pop3)
    ProbeKind kind = ProbeKind::Web;
    QString caBundle; // empty: the system's store
    QString proxyHost, proxyUser, proxyPassword;
    int connectTimeout = 15; // seconds, TLS handshake included
    int timeout = 30;        // seconds for the whole test
};

struct ProbeResult {
    enum class Stage { Refused, Resolve, Connect, Certificate, Tls, Http, Soap, Done };
    Stage stage = Stage::Refused; // where it stopped (Done: everything passed)
    bool ok = false;
    QString text;          // one line, Hungarian
    long httpStatus = 0;   // 0 when no HTTP answer arrived
    QString certSubject;   // the server certificate's subject, when one was seen
    int certDaysLeft = -1; // days until it expires (valid certificates only), -1 unknown
};

ProbeResult probeService(const ProbeRequest& request);

} // namespace zk
