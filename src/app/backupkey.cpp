/*
 * Keeps a passphrase-derived public key in the settings and uses it to seal, and later unseal, the
 * database key in an archive entry. SetBackupPassphrase draws a random salt, derives an X25519 key
 * pair with Argon2id through deriveKeyPair, throws the secret half away and stores the parameters
 * and public half through formatParams. SealedKeyEntry reads that setting back with parseParams
 * and seals the key to the public half. UnsealKeyEntry parses the three-line entry, derives the
 * pair again from the typed passphrase with the entry's own salt and limits, and compares public
 * halves before opening the box.
 */
#include "app/backupkey.h"

#include "data/ini.h"
#include "data/secrecy.h"

#include <QStringList>
#include <array>
#include <sodium.h>

namespace zk {

namespace {

const QString kSection = QStringLiteral("Database");
const QString kSetting = QStringLiteral("backupkey");
const QString kKdf = QStringLiteral("argon2id13");
constexpr int kMinLength = 8;
// Limits an archive may ask for: a damaged or hostile entry must not make the restore allocate
// gigabytes or run for hours.
constexpr unsigned long long kMaxOps = 16;
// One GiB: the most memory an entry or setting may ask Argon2id for.
constexpr size_t kMaxMem = size_t(1) << 30;
// Longest hex-decoded box accepted: the 48 bytes of sealed-box overhead plus at most 976 bytes of
// key.
constexpr qsizetype kMaxSealed = 1024;

struct KdfParams {
    unsigned long long ops = 0;
    size_t mem = 0;
    QByteArray salt;
    QByteArray publicKey;
};

// "argon2id13:ops:mem:salt:public", hexadecimal bytes.
QString formatParams(const KdfParams& p) {
    return QStringList{kKdf, QString::number(p.ops), QString::number(qulonglong(p.mem)),
                       QString::fromLatin1(p.salt.toHex()), QString::fromLatin1(p.publicKey.toHex())}
        .join(u':');
}

// Any field that fails leaves p partly filled, so callers must ignore p on false. Qt's fromHex
// skips characters that are not hexadecimal, which means only the size checks enforce the salt and
// public key lengths. The moderate limits SetBackupPassphrase writes (3 passes, 256 MiB) fall
// inside the accepted ranges.
bool parseParams(const QString& text, KdfParams* p) {
    const QStringList f = text.trimmed().split(u':');
    if (f.size() != 5 || f[0] != kKdf) return false;
    bool okOps = false, okMem = false;
    p->ops = f[1].toULongLong(&okOps);
    p->mem = size_t(f[2].toULongLong(&okMem));
    p->salt = QByteArray::fromHex(f[3].toLatin1());
    p->publicKey = QByteArray::fromHex(f[4].toLatin1());
    return okOps && okMem && p->ops >= crypto_pwhash_OPSLIMIT_MIN && p->ops <= kMaxOps &&
           p->mem >= crypto_pwhash_MEMLIMIT_MIN && p->mem <= kMaxMem &&
           p->salt.size() == crypto_pwhash_SALTBYTES && p->publicKey.size() == crypto_box_PUBLICKEYBYTES;
}

using Secret = std::array<unsigned char, crypto_box_SECRETKEYBYTES>;
using Public = std::array<unsigned char, crypto_box_PUBLICKEYBYTES>;

// The key pair of a passphrase; false when the derivation cannot run (memory).
bool deriveKeyPair(const QString& passphrase, const KdfParams& p, Public* pk, Secret* sk) {
    // sodium_init returns 1 when already initialised, so only a negative value means failure.
    if (sodium_init() < 0) return false;
    // The same characters typed on another system give the same bytes.
    QByteArray pass = passphrase.normalized(QString::NormalizationForm_C).toUtf8();
    // crypto_box_seed_keypair is deterministic: the same passphrase, salt and limits always give
    // the same pair, which is what lets UnsealKeyEntry check a passphrase by comparing public
    // keys.
    std::array<unsigned char, crypto_box_SEEDBYTES> seed{};
    const bool derived = crypto_pwhash(seed.data(), seed.size(), pass.constData(), qulonglong(pass.size()),
                                       reinterpret_cast<const unsigned char*>(p.salt.constData()), p.ops,
                                       p.mem, crypto_pwhash_ALG_ARGON2ID13) == 0;
    Wipe(pass);
    if (derived) crypto_box_seed_keypair(pk->data(), sk->data(), seed.data());
    sodium_memzero(seed.data(), seed.size());
    return derived;
}

// First line of every key entry; UnsealKeyEntry refuses an entry whose first line differs.
const QByteArray kEntryHead = QByteArrayLiteral("ZelKor mentesi kulcs 1");

} // namespace

QString keyEntryName() {
    return QStringLiteral("ZELKOR.KULCS");
}

// The first failing check is the one reported: an empty passphrase is named as empty, not as too
// short.
QString backupPassphraseProblem(const QString& passphrase, const QString& repeated) {
    if (passphrase.isEmpty()) return QStringLiteral("A mentési jelszó nem lehet üres!");
    if (passphrase.size() < kMinLength)
        return QStringLiteral("A mentési jelszó legalább %1 karakter legyen!").arg(kMinLength);
    if (passphrase != repeated) return QStringLiteral("A két mentési jelszó nem egyezik!");
    return {};
}

bool SetBackupPassphrase(const QString& passphrase, QString* error) {
    // Passing the passphrase as its own repetition leaves only the empty and length checks.
    const QString problem = backupPassphraseProblem(passphrase, passphrase);
    if (!problem.isEmpty()) {
        if (error) *error = problem;
        return false;
    }
    if (sodium_init() < 0) {
        if (error) *error = QStringLiteral("A titkosító könyvtár nem indítható.");
        return false;
    }
    KdfParams p;
    p.ops = crypto_pwhash_OPSLIMIT_MODERATE;
    p.mem = crypto_pwhash_MEMLIMIT_MODERATE;
    // A fresh salt each time: setting the same passphrase again gives a different public key,
    // while older archives keep the old salt and limits in their own entry.
    p.salt = QByteArray(crypto_pwhash_SALTBYTES, Qt::Uninitialized);
    randombytes_buf(p.salt.data(), size_t(p.salt.size()));
    Public pk{};
    Secret sk{};
    const bool derived = deriveKeyPair(passphrase, p, &pk, &sk);
    // Wiped whether or not the derivation succeeded.
    sodium_memzero(sk.data(), sk.size()); // only the public half is kept
    if (!derived) {
        if (error) *error = QStringLiteral("Nincs elég memória a mentési jelszó feldolgozásához.");
        return false;
    }
    p.publicKey = QByteArray(reinterpret_cast<const char*>(pk.data()), int(pk.size()));
    return IniWriteChecked(kSection, kSetting, formatParams(p), error);
}

bool BackupPassphraseSet() {
    KdfParams p;
    return parseParams(IniRead(kSection, kSetting), &p);
}

QByteArray SealedKeyEntry(const QString& dbKey, QString* error) {
    const QString stored = IniRead(kSection, kSetting);
    // No passphrase set: empty result and error untouched, unlike the damaged case below.
    if (stored.trimmed().isEmpty()) return {};
    KdfParams p;
    if (!parseParams(stored, &p) || sodium_init() < 0) {
        if (error)
            *error =
                QStringLiteral("A mentési jelszó beállítása (Database/backupkey) sérült: állítsa be újra!");
        return {};
    }
    QByteArray key = dbKey.toUtf8();
    // The box is the key plus crypto_box_SEALBYTES (48) bytes: a 32-byte key seals to 80 bytes,
    // 160 hex characters.
    QByteArray sealed(int(crypto_box_SEALBYTES) + key.size(), Qt::Uninitialized);
    crypto_box_seal(reinterpret_cast<unsigned char*>(sealed.data()),
                    reinterpret_cast<const unsigned char*>(key.constData()), qulonglong(key.size()),
                    reinterpret_cast<const unsigned char*>(p.publicKey.constData()));
    Wipe(key);
    // Three CRLF-ended lines: the head, "kdf=" with the stored parameters, "box=" with the sealed
    // bytes in hex.
    return kEntryHead + "\r\nkdf=" + formatParams(p).toLatin1() + "\r\nbox=" + sealed.toHex() + "\r\n";
}

Unseal UnsealKeyEntry(const QByteArray& entry, const QString& passphrase, QString* dbKey) {
    // The outer trim drops the final "\r\n", so a well-formed entry splits into exactly three
    // lines; each line is trimmed below to shed its "\r".
    const QList<QByteArray> lines = entry.trimmed().split('\n');
    if (lines.size() != 3 || lines[0].trimmed() != kEntryHead) return Unseal::Damaged;
    const QByteArray kdf = lines[1].trimmed(), box = lines[2].trimmed();
    KdfParams p;
    if (!kdf.startsWith("kdf=") || !box.startsWith("box=") ||
        !parseParams(QString::fromLatin1(kdf.mid(4)), &p))
        return Unseal::Damaged;
    const QByteArray sealed = QByteArray::fromHex(box.mid(4));
    // A box no longer than the overhead would hold an empty key.
    if (sealed.size() <= qsizetype(crypto_box_SEALBYTES) || sealed.size() > kMaxSealed)
        return Unseal::Damaged;
    Public pk{};
    Secret sk{};
    // A derivation that cannot run (memory) counts as a damaged entry, not a wrong passphrase.
    if (!deriveKeyPair(passphrase, p, &pk, &sk)) return Unseal::Damaged;
    // Another passphrase gives another key pair.
    if (sodium_memcmp(pk.data(), p.publicKey.constData(), pk.size()) != 0) {
        sodium_memzero(sk.data(), sk.size());
        return Unseal::WrongPassphrase;
    }
    QByteArray key(sealed.size() - int(crypto_box_SEALBYTES), Qt::Uninitialized);
    const bool opened = crypto_box_seal_open(reinterpret_cast<unsigned char*>(key.data()),
                                             reinterpret_cast<const unsigned char*>(sealed.constData()),
                                             qulonglong(sealed.size()), pk.data(), sk.data()) == 0;
    sodium_memzero(sk.data(), sk.size());
    if (!opened) {
        Wipe(key);
        return Unseal::Damaged;
    }
    *dbKey = QString::fromUtf8(key);
    Wipe(key);
    return Unseal::Ok;
}

} // namespace zk
