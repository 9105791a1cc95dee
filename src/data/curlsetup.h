#pragma once
// What every call to an outside service sets alike on a libcurl handle: only the named schemes,
// the peer's certificate and host name checked (against a CA bundle or the system's store), the
// institution's proxy when it has one, both time-outs, no signals (safe off the window's thread).

#include <QString>

#include <curl/curl.h>

namespace zk {

struct TransferSettings {
    QString url;
    const char* protocols = "https"; // the schemes the transfer may speak, comma-separated
    QString caBundle;                // empty: the system's store
    QString proxyHost;               // empty: no proxy
    QString proxyUser, proxyPassword;
    long connectTimeout = 15; // seconds, TLS handshake included
    long timeout = 30;        // seconds for the whole transfer
};

// curl_global_init, once in the process.
void initCurl();

// Sets the options above on `curl`, the program's user agent, and `errbuf` (CURL_ERROR_SIZE bytes,
// alive until the transfer ends) as its error buffer. The proxy's values are used trimmed.
void setVerifiedTransfer(CURL* curl, const TransferSettings& s, char* errbuf);

} // namespace zk
