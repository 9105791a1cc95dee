/*
 * Checks a detached libsodium signature of downloaded data against a base64 public key. Both texts
 * are decoded with a length check first, and the first step that fails is reported through the
 * optional reason string.
 */
#include "data/signature.h"

#include <sodium.h>

namespace zk {

namespace {
// Decodes standard-alphabet base64 into a buffer of exactly `expected` bytes, skipping spaces, CR,
// LF and tabs. It returns an empty array when decoding fails or the decoded length differs, so a
// truncated key gives empty, never short. Callers treat empty as failure.
QByteArray fromBase64(const QByteArray& text, size_t expected) {
    QByteArray out(int(expected), '\0');
    size_t len = 0;
    const QByteArray t = text.trimmed();
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), expected, t.constData(),
                          size_t(t.size()), " \r\n\t", &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        len != expected)
        return {};
    return out;
}
} // namespace

bool signatureValid(const QByteArray& data, const QByteArray& signatureText, const QString& publicKeyText,
                    QString* reason) {
    auto refuse = [&](const QString& why) {
        if (reason) *reason = why;
        return false;
    };
    // sodium_init returns a negative value only on failure; calling it again after it has
    // succeeded is harmless, so it runs on every check.
    if (sodium_init() < 0) return refuse(QStringLiteral("Az aláírás-ellenőrző nem indítható."));
    const QByteArray key = fromBase64(publicKeyText.toLatin1(), crypto_sign_PUBLICKEYBYTES);
    if (key.isEmpty())
        return refuse(QStringLiteral("Nincs beállítva érvényes ellenőrző kulcs (Frissites/pubkey)."));
    const QByteArray sig = fromBase64(signatureText, crypto_sign_BYTES);
    if (sig.isEmpty()) return refuse(QStringLiteral("Az aláírás fájl hibás."));
    // A nonzero result means the signature does not match these exact bytes under this key; any
    // change to data fails here.
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.constData()),
                                    reinterpret_cast<const unsigned char*>(data.constData()),
                                    static_cast<unsigned long long>(data.size()),
                                    reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        return refuse(QStringLiteral("Az aláírás nem érvényes."));
    return true;
}

} // namespace zk
