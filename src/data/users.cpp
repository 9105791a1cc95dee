/*
 * Hashes user passwords with libsodium's Argon2id string format and checks typed passwords against
 * stored values; a stored value without the Argon2id prefix is treated as plain text and compared
 * exactly.
 */
#include "data/users.h"

#include "data/db.h"

#include <sodium.h>
#include <stdexcept>

namespace zk {

namespace {
void initSodium() {
    // Evaluated only on the first call; a failed init makes every later call throw too.
    static const bool ok = sodium_init() >= 0;
    if (!ok) throw std::runtime_error("libsodium init failed");
}
} // namespace

QString hashPassword(const QString& password) {
    initSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, pw.constData(), pw.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing failed (out of memory)");
    // The encoded hash holds only ASCII, so Latin-1 conversion keeps it intact.
    return QString::fromLatin1(out);
}

bool isPasswordHash(const QString& stored) {
    return stored.startsWith(QLatin1String("$argon2id$"));
}

bool passwordMatches(const QString& stored, const QString& typed) {
    if (!isPasswordHash(stored)) return stored == typed;
    initSodium();
    const QByteArray h = stored.toLatin1();
    const QByteArray pw = typed.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), pw.size()) == 0;
}

bool setUserPassword(Database& db, const QString& user, const QString& password) {
    // Succeeds only when at least one User row was updated.
    return db.update(QStringLiteral("User"), {{QStringLiteral("pass"), hashPassword(password)}},
                     QStringLiteral("user"), user) > 0;
}

} // namespace zk
