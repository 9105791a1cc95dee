/*
 * Runs one blocking connection test with libcurl and turns the outcome into a ProbeResult with a
 * one-line Hungarian text and the stage where it stopped. probeService first checks the scheme. It
 * then sets up a verified transfer through setVerifiedTransfer and adds what the kind needs: a
 * fixed empty SOAP envelope posted, a GET following up to three https redirects, or a bare connect
 * for pop3s. While curl_easy_perform runs, a thread-local pointer lets the OpenSSL verify callback
 * write the leaf certificate and the first verification error into a CertSeen on the caller's
 * stack. The curl error code then picks the failure text, and what the callback saw separates
 * certificate errors from name mismatches and plain TLS failures. A transfer that succeeds is
 * judged by its HTTP status or its SOAP fault code.
 */
#include "data/probe.h"

#include "data/curlsetup.h"

#include <QUrl>
#include <QXmlStreamReader>

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace zk {

namespace {

using Stage = ProbeResult::Stage;

// 1 << 20 is 1 MiB. collect refuses the chunk that would go past it, so libcurl ends with
// CURLE_WRITE_ERROR, which is reported as an answer that is too large.
constexpr qsizetype kAnswerCap = 1 << 20; // the test reads at most this much of an answer

// What the certificate check saw; filled by the verify callback on the thread running the transfer.
struct CertSeen {
    // Set once, from the first depth-0 call. Its being non-empty is what keeps later callback
    // calls from overwriting the leaf data.
    QString leafSubject;
    QStringList leafNames; // subjectAltName entries of the server certificate
    // Whole days from now until notAfter, as ASN1_TIME_diff gives them. It stays -1 when no leaf
    // was seen or the difference could not be computed.
    int leafDaysLeft = -1;
    // Only the first failing callback call writes error, errorDepth, errorSubject and
    // errorNotAfter, so later errors in the chain do not hide it.
    int error = X509_V_OK; // the first verification error
    int errorDepth = -1;
    QString errorSubject;
    QString errorNotAfter;
};
// Points at probeService's local CertSeen only for the length of curl_easy_perform. Because it is
// thread_local, probes on different threads each see their own. A callback that finds null just
// passes ok through.
thread_local CertSeen* t_seen = nullptr;

// The subject in OpenSSL's one-line form, cut to the 512-byte buffer; empty for a null
// certificate.
QString subjectOf(X509* cert) {
    if (!cert) return {};
    char buf[512];
    X509_NAME_oneline(X509_get_subject_name(cert), buf, sizeof buf);
    return QString::fromUtf8(buf);
}

// The date as year.month.day. with zero padding: 7 March 2031 gives "2031.03.07.". Empty when the
// time is missing or does not convert.
QString timeText(const ASN1_TIME* t) {
    struct tm tm {};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return {};
    return QStringLiteral("%1.%2.%3.")
        .arg(tm.tm_year + 1900)
        .arg(tm.tm_mon + 1, 2, 10, QLatin1Char('0'))
        .arg(tm.tm_mday, 2, 10, QLatin1Char('0'));
}

// Collects DNS names as stored and IPv4 addresses as dotted quads. Other entry types are skipped,
// IPv6 included, since only 4-byte addresses pass. A certificate without the extension gives null
// names, and the loop condition then runs no iteration.
QStringList altNames(X509* cert) {
    QStringList out;
    auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    for (int i = 0; names && i < sk_GENERAL_NAME_num(names); ++i) {
        const GENERAL_NAME* n = sk_GENERAL_NAME_value(names, i);
        if (n->type == GEN_DNS) {
            const ASN1_STRING* s = n->d.dNSName;
            out << QString::fromLatin1(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                                       ASN1_STRING_length(s));
        } else if (n->type == GEN_IPADD && n->d.iPAddress->length == 4) {
            const unsigned char* b = ASN1_STRING_get0_data(n->d.iPAddress);
            out << QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
        }
    }
    GENERAL_NAMES_free(names);
    return out;
}

// OpenSSL calls this for each certificate of the chain with its own verdict in ok. Returning ok
// unchanged leaves the verification outcome as OpenSSL and libcurl decide it; the callback only
// records.
int verifyCallback(int ok, X509_STORE_CTX* ctx) {
    CertSeen* seen = t_seen;
    if (!seen) return ok;
    X509* cert = X509_STORE_CTX_get_current_cert(ctx);
    const int depth = X509_STORE_CTX_get_error_depth(ctx);
    // The leaf is recorded whether or not it verifies, so the name-mismatch text and certSubject
    // can use it.
    if (depth == 0 && cert && seen->leafSubject.isEmpty()) {
        seen->leafSubject = subjectOf(cert);
        seen->leafNames = altNames(cert);
        int days = 0, secs = 0;
        // A null from-time means now. days is the whole-day part, so a certificate expiring in 30
        // hours gives 1.
        if (ASN1_TIME_diff(&days, &secs, nullptr, X509_get0_notAfter(cert))) seen->leafDaysLeft = days;
    }
    if (!ok && seen->error == X509_V_OK) {
        seen->error = X509_STORE_CTX_get_error(ctx);
        seen->errorDepth = depth;
        seen->errorSubject = subjectOf(cert);
        if (cert) seen->errorNotAfter = timeText(X509_get0_notAfter(cert));
    }
    return ok;
}

// libcurl hands over its OpenSSL context before the handshake: the check stays as libcurl set it,
// the callback only watches it.
CURLcode onSslContext(CURL*, void* sslctx, void*) {
    auto* ctx = static_cast<SSL_CTX*>(sslctx);
    // Keeps the verify mode libcurl already set and only adds verifyCallback, so peer checking is
    // exactly as libcurl configured it.
    SSL_CTX_set_verify(ctx, SSL_CTX_get_verify_mode(ctx), verifyCallback);
    return CURLE_OK;
}

// libcurl write callback. Returning less than size*n aborts the transfer. The limit is checked
// before appending, so body never grows past kAnswerCap.
size_t collect(char* data, size_t size, size_t n, void* user) {
    auto* body = static_cast<QByteArray*>(user);
    if (body->size() + qsizetype(size * n) > kAnswerCap) return 0;
    body->append(data, qsizetype(size * n));
    return size * n;
}

// Turns the first recorded OpenSSL error into the Hungarian end of the certificate sentence. The
// unknown-issuer group asks for a CA file, expiry shows the notAfter date from timeText, and any
// other code falls back to OpenSSL's own error string.
QString certificateReason(const CertSeen& c) {
    switch (c.error) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return QStringLiteral("ismeretlen hitelesítő adta ki (a kibocsátó nincs a megbízható hitelesítők "
                              "között; adja meg a CA-fájlt)");
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return QStringLiteral("lejárt (%1)").arg(c.errorNotAfter);
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return QStringLiteral("még nem érvényes");
    case X509_V_ERR_CERT_REVOKED:
        return QStringLiteral("visszavonták");
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
        return QStringLiteral("az aláírása hibás");
    default:
        return QStringLiteral("nem fogadható el (%1)")
            .arg(QString::fromUtf8(X509_verify_cert_error_string(c.error)));
    }
}

// The faultcode and faultstring of a SOAP answer; false when the text is no SOAP envelope.
bool soapAnswer(const QByteArray& body, bool* fault, QString* code, QString* text) {
    QXmlStreamReader r(body);
    bool envelope = false;
    *fault = false;
    // The first start element must be Envelope, compared by local name so any prefix passes, or
    // the text is not SOAP. After a Fault, the first faultcode or Value and the first faultstring
    // or Text are taken, which covers both the SOAP 1.1 and the 1.2 element names. code and text
    // are only written while still empty.
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        const QStringView name = r.name();
        if (!envelope) {
            if (name != QLatin1String("Envelope")) return false;
            envelope = true;
        } else if (name == QLatin1String("Fault")) {
            *fault = true;
        } else if (*fault && (name == QLatin1String("faultcode") || name == QLatin1String("Value")) &&
                   code->isEmpty()) {
            *code = r.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (*fault && (name == QLatin1String("faultstring") || name == QLatin1String("Text")) &&
                   text->isEmpty()) {
            *text = r.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        }
    }
    // An XML error anywhere, a truncated body included, makes the answer count as not SOAP even
    // after an Envelope was seen.
    return envelope && !r.hasError();
}

ProbeResult fail(Stage stage, const QString& text) {
    ProbeResult r;
    r.stage = stage;
    r.text = text;
    return r;
}

} // namespace

ProbeResult probeService(const ProbeRequest& req) {
    const QUrl url(req.url, QUrl::StrictMode);
    const QString scheme = req.kind == ProbeKind::Pop3 ? QStringLiteral("pop3s") : QStringLiteral("https");
    // StrictMode rejects loosely formed addresses. The scheme must match the kind, so http, or
    // pop3s for a Web probe, is refused with Stage::Refused before libcurl is touched.
    if (!url.isValid() || url.scheme().compare(scheme, Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return fail(Stage::Refused,
                    QStringLiteral("Csak %1:// kezdetű cím használható: %2").arg(scheme, req.url));
    const QString host = url.host();

    initCurl();
    CURL* curl = curl_easy_init();
    if (!curl) return fail(Stage::Connect, QStringLiteral("A hálózati kapcsolat nem hozható létre."));
    // libcurl writes its detailed message here. Starting with a zero byte lets the code tell
    // afterwards whether anything was written; if not, curl_easy_strerror is used.
    char errbuf[CURL_ERROR_SIZE] = {0};
    QByteArray body;
    // Must stay alive through curl_easy_perform, because CURLOPT_POSTFIELDS keeps the pointer
    // rather than copying the data.
    const QByteArray envelope = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
                                "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body/>"
                                "</soap:Envelope>";
    curl_slist* headers = nullptr;

    TransferSettings t;
    t.url = req.url;
    // Limits libcurl to the single protocol the kind needs.
    t.protocols = req.kind == ProbeKind::Pop3 ? "pop3s" : "https";
    t.caBundle = req.caBundle;
    t.proxyHost = req.proxyHost;
    t.proxyUser = req.proxyUser;
    t.proxyPassword = req.proxyPassword;
    t.connectTimeout = req.connectTimeout;
    t.timeout = req.timeout;
    setVerifiedTransfer(curl, t, errbuf);
    // The environment's proxy is not the surgery's choice.
    if (req.proxyHost.trimmed().isEmpty()) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    // Installs the watcher. Without it CertSeen stays empty and every handshake failure would be
    // reported as Stage::Tls.
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, onSslContext);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    switch (req.kind) {
    case ProbeKind::Soap:
        headers = curl_slist_append(headers, "Content-Type: text/xml; charset=utf-8");
        headers = curl_slist_append(headers, "SOAPAction: \"\"");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, envelope.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(envelope.size()));
        break;
    case ProbeKind::Web:
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
        // Redirects may only lead to https, so a redirect cannot take the test onto plain http.
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        break;
    case ProbeKind::Pop3:
        // Connection, handshake and the server's greeting; no login, no command that reads mail.
        curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
        break;
    }

    CertSeen seen;
    // Set just around the transfer: the callback only runs inside curl_easy_perform, and clearing
    // the pointer afterwards keeps it from outliving seen.
    t_seen = &seen;
    const CURLcode rc = curl_easy_perform(curl);
    t_seen = nullptr;
    long status = 0;
    // Read before cleanup, which frees the handle. It stays 0 for pop3s or when no HTTP answer
    // arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    ProbeResult r;
    r.certSubject = seen.leafSubject;
    r.httpStatus = status;
    // libcurl's own detail when it wrote one, otherwise the generic text for the code.
    const QString detail = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc)).trimmed();
    const QString where =
        QStringLiteral("%1:%2").arg(host).arg(url.port(req.kind == ProbeKind::Pop3 ? 995 : 443));
    switch (rc) {
    case CURLE_OK:
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        return fail(Stage::Resolve, QStringLiteral("Névfeloldási hiba: a(z) %1 név nem ismert.").arg(host));
    case CURLE_COULDNT_RESOLVE_PROXY:
        return fail(Stage::Resolve,
                    QStringLiteral("Névfeloldási hiba: a proxy (%1) neve nem ismert.").arg(req.proxyHost));
    case CURLE_COULDNT_CONNECT:
        return fail(
            Stage::Connect,
            QStringLiteral("Kapcsolódási hiba: a(z) %1 nem fogad kapcsolatot (%2).").arg(where, detail));
    case CURLE_OPERATION_TIMEDOUT:
        return fail(Stage::Connect,
                    QStringLiteral("Időtúllépés: a(z) %1 nem válaszolt időben (%2).").arg(where, detail));
    case CURLE_SSL_CACERT_BADFILE:
        return fail(Stage::Certificate, QStringLiteral("A CA-fájl nem olvasható: %1").arg(req.caBundle));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR: {
        ProbeResult f;
        f.certSubject = seen.leafSubject;
        // There are three cases. A recorded verification error names the chain level that failed.
        // Without one, CURLE_PEER_FAILED_VERIFICATION with a seen leaf means the chain verified
        // but the host name did not match, so the certificate's names are listed. Anything else is
        // a handshake failure.
        if (seen.error != X509_V_OK) {
            f.stage = Stage::Certificate;
            f.text = QStringLiteral("Tanúsítványhiba: %1 tanúsítványa (%2) %3.")
                         .arg(seen.errorDepth == 0 ? QStringLiteral("a kiszolgáló")
                                                   : QStringLiteral("a lánc %1. szintű").arg(seen.errorDepth),
                              seen.errorSubject, certificateReason(seen));
        } else if (rc == CURLE_PEER_FAILED_VERIFICATION && !seen.leafSubject.isEmpty()) {
            f.stage = Stage::Certificate;
            f.text = QStringLiteral("Tanúsítványhiba: a kiszolgáló tanúsítványa (%1) nem a(z) %2 névre szól "
                                    "(a tanúsítvány nevei: %3).")
                         .arg(seen.leafSubject, host,
                              seen.leafNames.isEmpty() ? QStringLiteral("nincs")
                                                       : seen.leafNames.join(QStringLiteral(", ")));
        } else {
            f.stage = Stage::Tls;
            f.text = QStringLiteral("A titkosított kapcsolat (TLS) nem jött létre a(z) %1 géppel (%2).")
                         .arg(where, detail);
        }
        return f;
    }
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return fail(Stage::Http, QStringLiteral("A kiszolgáló nem adott teljes választ (%1).").arg(detail));
    // Only collect refuses data, so this code means the kAnswerCap limit was reached.
    case CURLE_WRITE_ERROR:
        return fail(Stage::Http, QStringLiteral("A kiszolgáló válasza túl nagy."));
    default:
        return fail(Stage::Connect,
                    QStringLiteral("A kapcsolat nem jött létre a(z) %1 géppel (%2).").arg(where, detail));
    }

    // Only reached on CURLE_OK, so the days are reported only for a certificate that verified. A
    // negative count leaves out the validity sentence.
    r.certDaysLeft = seen.leafDaysLeft;
    const QString valid = r.certDaysLeft >= 0
                              ? QStringLiteral(" A tanúsítvány még %1 napig érvényes.").arg(r.certDaysLeft)
                              : QString();
    // With CONNECT_ONLY, success means the connection and handshake completed; there is no status
    // or body to check.
    if (req.kind == ProbeKind::Pop3) {
        r.ok = true;
        r.stage = Stage::Done;
        r.text = QStringLiteral("Rendben: a(z) %1 levelezőkiszolgáló elérhető.").arg(where) + valid;
        return r;
    }
    if (req.kind == ProbeKind::Web) {
        // After redirects, 2xx and 3xx count as reachable. A final 404, for example, gives
        // Stage::Http.
        r.ok = status >= 200 && status < 400;
        r.stage = r.ok ? Stage::Done : Stage::Http;
        r.text = r.ok ? QStringLiteral("Rendben: az oldal elérhető (HTTP %1).").arg(status) + valid
                      : QStringLiteral("HTTP-hiba: a kiszolgáló %1 kóddal válaszolt.").arg(status);
        return r;
    }
    bool fault = false;
    QString code, text;
    // A non-SOAP body with a 2xx status suggests the address serves something else; with any other
    // status it is reported as an HTTP error.
    if (!soapAnswer(body, &fault, &code, &text)) {
        r.stage = Stage::Http;
        r.text =
            status >= 200 && status < 300
                ? QStringLiteral("A válasz nem SOAP-üzenet (HTTP %1): a cím nem a szolgáltatásé?").arg(status)
                : QStringLiteral("HTTP-hiba: a kiszolgáló %1 kóddal válaszolt (nem SOAP-üzenettel).")
                      .arg(status);
        return r;
    }
    // The empty test envelope may be refused as the caller's fault: the service is there and speaks SOAP.
    const QString codeName = code.mid(code.indexOf(u':') + 1);
    // Client (SOAP 1.1) and Sender (SOAP 1.2) blame the empty request, so they count as success.
    // Any other fault, Server for example, is reported with its code and text.
    if (fault && codeName != QLatin1String("Client") && codeName != QLatin1String("Sender")) {
        r.stage = Stage::Soap;
        r.text =
            QStringLiteral("SOAP-hiba a szolgáltatástól: %1 – %2 (HTTP %3).").arg(code, text).arg(status);
        return r;
    }
    r.ok = true;
    r.stage = Stage::Done;
    r.text = QStringLiteral("Rendben: a szolgáltatás válaszolt (HTTP %1).").arg(status) + valid;
    return r;
}

} // namespace zk
