/*
 * Gives every libcurl easy handle the program uses the same transport rules. initCurl runs the
 * process-wide libcurl setup once. setVerifiedTransfer must then be called on each handle before
 * its transfer starts, because errbuf is handed to libcurl and written during the transfer.
 */
#include "data/curlsetup.h"

#include <QFile>

#include <mutex>

namespace zk {

void initCurl() {
    static std::once_flag once;
    // call_once makes any concurrent first callers wait until the single global init has finished,
    // so no thread starts a transfer before it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void setVerifiedTransfer(CURL* curl, const TransferSettings& s, char* errbuf) {
    // libcurl keeps its own copies of the strings.
    curl_easy_setopt(curl, CURLOPT_URL, s.url.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, s.protocols);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!s.caBundle.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, QFile::encodeName(s.caBundle).constData());
    const QString proxy = s.proxyHost.trimmed(), proxyUser = s.proxyUser.trimmed();
    if (!proxy.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.toUtf8().constData());
        // A proxy password is set only together with a user name, so a proxy without a user gets
        // no credentials at all.
        if (!proxyUser.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.toUtf8().constData());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, s.proxyPassword.trimmed().toUtf8().constData());
        }
    }
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, s.connectTimeout);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, s.timeout);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "ZelKor");
}

} // namespace zk
