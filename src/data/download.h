#pragma once
// HTTPS downloads for the update check and the updater: the peer's certificate and host name are
// checked (against the CA bundle setting when one is given, else the system's store), only https
// is spoken, and a stalled or slow transfer ends after its timeouts. Blocking: run it off the
// window's thread (runInBackground).

#include <QByteArray>
#include <QString>

namespace zk {

struct DownloadOptions {
    QString caBundle;         // PEM file of trusted authorities; empty: the system's store
    long connectTimeout = 15; // seconds
    long totalTimeout = 600;  // seconds for the whole transfer
    long stallTimeout = 30;   // seconds below 1 byte/s
    qint64 maxBytes = qint64(512) * 1024 * 1024;
};

// The body of url, or false with a reason. A non-2xx answer is a failure.
bool downloadBytes(const QString& url, QByteArray* out, const DownloadOptions& options,
                   QString* error = nullptr);
// The body of url written to path, which is replaced only by a complete download.
bool downloadFile(const QString& url, const QString& path, const DownloadOptions& options,
                  QString* error = nullptr);

} // namespace zk
