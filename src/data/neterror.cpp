/*
 * Turns a libcurl result code into a Hungarian sentence for the user, followed by a technical
 * reason in parentheses. what() groups related codes under one sentence and gives a general
 * network-error text for any code it does not list. networkErrorText appends the caller's
 * error-buffer text, or libcurl's own description of the code when that text is blank.
 */
#include "data/neterror.h"

#include <curl/curl.h>

namespace zk {

namespace {

// Related codes share one message: the send, receive and partial-file codes read as a connection
// broken mid-transfer, and the TLS and certificate codes as a failed secure connection.
QString what(CURLcode rc) {
    switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("A kiszolgáló címe hibás.");
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("A proxy kiszolgáló neve nem található.");
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("A kiszolgáló neve nem található. Ellenőrizze az internetkapcsolatot!");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("A kiszolgáló nem érhető el. Ellenőrizze az internetkapcsolatot!");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("A kiszolgáló nem válaszolt időben.");
    case CURLE_GOT_NOTHING:
        return QStringLiteral("A kiszolgáló nem küldött választ.");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("A kapcsolat az adatátvitel közben megszakadt.");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
        return QStringLiteral(
            "A biztonságos (titkosított) kapcsolat nem jött létre, a kiszolgáló tanúsítványa "
            "nem ellenőrizhető.");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("Hibás felhasználónév vagy jelszó.");
    case CURLE_HTTP_RETURNED_ERROR:
        return QStringLiteral("A kiszolgáló hibával válaszolt.");
    case CURLE_WRITE_ERROR:
        return QStringLiteral("A kapott adat nem menthető.");
    case CURLE_OUT_OF_MEMORY:
        return QStringLiteral("Nincs elég memória az adatátvitelhez.");
    case CURLE_TOO_MANY_REDIRECTS:
        return QStringLiteral("A kiszolgáló túl sokszor irányította át a kérést.");
    default:
        return QStringLiteral("Hálózati hiba történt.");
    }
}

} // namespace

QString networkErrorText(int curlCode, const QString& technical) {
    const CURLcode rc = static_cast<CURLcode>(curlCode);
    // Example: CURLE_COULDNT_CONNECT with an empty buffer gives the unreachable-server sentence,
    // then "(Technikai ok: ", libcurl's description of that code and a closing parenthesis.
    const QString reason =
        technical.trimmed().isEmpty() ? QString::fromUtf8(curl_easy_strerror(rc)) : technical.trimmed();
    return what(rc) + QStringLiteral(" (Technikai ok: ") + reason + u')';
}

} // namespace zk
