#pragma once
// Detached Ed25519 signatures (libsodium) of downloaded program files. Keys and signatures are
// written as base64 text.

#include <QByteArray>
#include <QString>

namespace zk {

// True when signatureText is a valid signature of data under publicKeyText. reason says why not.
bool signatureValid(const QByteArray& data, const QByteArray& signatureText, const QString& publicKeyText,
                    QString* reason = nullptr);

} // namespace zk
