/*
 * Fetches an HTTPS URL with libcurl into memory or into a file. downloadBytes and downloadFile
 * each fill a Sink and pass it to run, which sets up a curl handle from DownloadOptions and
 * performs the transfer. libcurl hands each chunk to onData, which enforces the size limit and
 * writes to the Sink's QByteArray or SafeFile. The Sink's flags then let run choose the error
 * text, because curl itself only reports that the write callback stopped.
 */
#include "data/download.h"

#include "data/neterror.h"
#include "data/safefile.h"

#include <curl/curl.h>
#include <mutex>

namespace zk {

namespace {

// Shared by run and onData: the destination (memory or file), a running byte count, and flags
// recording why onData stopped the transfer.
struct Sink {
    QByteArray* memory = nullptr;
    SafeFile* file = nullptr;
    qint64 received = 0;
    qint64 limit = 0;
    bool tooLarge = false;
    bool writeFailed = false;
};

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<Sink*>(user);
    const qint64 n = qint64(size * count);
    s->received += n;
    // The limit is checked before anything is stored, so a chunk that crosses maxBytes is never
    // kept: with a limit of 100 and 80 bytes received, a 30-byte chunk is refused. Returning
    // anything other than n makes curl abort with a write error.
    if (s->received > s->limit) {
        s->tooLarge = true;
        return 0;
    }
    if (s->memory) s->memory->append(data, n);
    if (s->file && s->file->write(data, n) != n) {
        s->writeFailed = true;
        return 0;
    }
    return size_t(n);
}

bool run(const QString& url, Sink& sink, const DownloadOptions& o, QString* error) {
    static std::once_flag init;
    // curl_global_init runs once per process, and call_once guards it against concurrent first
    // calls.
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (!curl) {
        if (error) *error = QStringLiteral("A letöltés nem indítható.");
        return false;
    }
    const QByteArray u = url.toUtf8();
    const QByteArray ca = o.caBundle.toLocal8Bit();
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, u.constData());
    // Only https is allowed, for the first request and for up to three redirects.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, o.connectTimeout);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, o.totalTimeout);
    // A transfer slower than 1 byte per second for stallTimeout seconds is aborted.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, o.stallTimeout);
    // NOSIGNAL stops curl from using signals for timeouts, which matters when this runs off the
    // main thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // An HTTP status of 400 or above fails the transfer instead of downloading the error page.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "ZelKor");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (rc == CURLE_OK) return true;
    if (error) {
        // The Sink's flags take precedence, because curl reports both cases as a generic write
        // error.
        if (sink.tooLarge)
            *error = QStringLiteral("A letöltendő fájl túl nagy.");
        else if (sink.writeFailed)
            *error = QStringLiteral("A letöltött fájl nem írható.");
        else
            *error = networkErrorText(rc, QString::fromUtf8(message));
    }
    return false;
}

} // namespace

bool downloadBytes(const QString& url, QByteArray* out, const DownloadOptions& options, QString* error) {
    // out is cleared first, so the body is not appended to earlier contents.
    out->clear();
    Sink sink;
    sink.memory = out;
    sink.limit = options.maxBytes;
    return run(url, sink, options, error);
}

bool downloadFile(const QString& url, const QString& path, const DownloadOptions& options, QString* error) {
    // Through the checked writer: a full disk keeps the earlier file and fails the download.
    SafeFile file(path);
    if (!file.open(error)) return false;
    Sink sink;
    sink.file = &file;
    sink.limit = options.maxBytes;
    if (!run(url, sink, options, error)) {
        // A failed write replaces curl's error with the SafeFile's own failure; on every failure
        // discard leaves the earlier file at path.
        if (sink.writeFailed && error) *error = saveFailedText(path, file.failure());
        file.discard();
        return false;
    }
    return file.commit(error);
}

} // namespace zk
