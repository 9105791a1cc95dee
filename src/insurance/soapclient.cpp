/*
 * Sends one SOAP request with libcurl and keeps transport failure apart from the HTTP answer.
 * transportOk is set whenever curl completes, whatever the status code, and callers judge the
 * status and body themselves. The file also holds the XML escaping used when envelopes are built,
 * and reads the shared CA bundle and timeouts from the settings section TALVE.
 */
#include "insurance/soapclient.h"

#include "data/curlsetup.h"
#include "data/neterror.h"
#include "data/services.h"

namespace zk::insurance {

namespace {

// This is the libcurl write callback: it appends each chunk to the QByteArray given as WRITEDATA
// and reports all size*n bytes as consumed. Returning any other count would make curl abort the
// transfer.
size_t collect(char* data, size_t size, size_t n, void* user) {
    static_cast<QByteArray*>(user)->append(data, qsizetype(size * n));
    return size * n;
}

} // namespace

SoapAnswer postSoap(const SoapCall& call) {
    initCurl();
    SoapAnswer a;
    CURL* curl = curl_easy_init();
    if (!curl) {
        a.error = QStringLiteral("a hálózati kapcsolat nem hozható létre");
        return a;
    }
    const QByteArray action = "SOAPAction: \"" + call.action.toUtf8() + "\"";
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: text/xml; charset=utf-8");
    headers = curl_slist_append(headers, action.constData());
    // The empty Expect header stops curl from sending Expect: 100-continue and waiting for the
    // server's go-ahead before sending a larger body.
    headers = curl_slist_append(headers, "Expect:");
    char errbuf[CURL_ERROR_SIZE] = {0};

    TransferSettings t;
    t.url = call.url;
    t.caBundle = call.caBundle;
    t.proxyHost = call.proxyHost;
    t.proxyUser = call.proxyUser;
    t.proxyPassword = call.proxyPassword;
    t.connectTimeout = call.connectTimeoutSec;
    t.timeout = call.timeoutSec;
    setVerifiedTransfer(curl, t, errbuf);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // CURLOPT_POSTFIELDS does not copy the data, so call.body must stay alive until
    // curl_easy_perform returns; the const reference parameter outlives the call here.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(call.body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &a.body);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);

    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) {
        a.transportOk = true;
        // The status is read only after a completed transfer. On failure httpStatus stays 0 and
        // error holds the text built from the curl code and errbuf.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &a.httpStatus);
    } else {
        a.error = networkErrorText(rc, QString::fromUtf8(errbuf));
    }
    // The header list and the handle are freed on both paths; the early return above happens
    // before either exists.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return a;
}

// Escapes all five XML special characters, so the result fits element text and attribute values in
// either quote style. For example, Tom & "Jo" becomes Tom &amp; &quot;Jo&quot;.
QString xmlEscape(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&apos;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Proxy settings are not read here; they come from each institution's credentials.
TransportSettings transportSettings() {
    TransportSettings t;
    const QString section = QStringLiteral("TALVE");
    t.caBundle = services::serviceSetting(section, QStringLiteral("cabundle"));
    t.connectTimeoutSec = services::serviceSeconds(section, QStringLiteral("connect_timeout"));
    t.timeoutSec = services::serviceSeconds(section, QStringLiteral("timeout"));
    return t;
}

} // namespace zk::insurance
