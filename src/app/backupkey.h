#pragma once
// The backup passphrase: it lets the owner of an archive open it on any machine after the database
// got a key of its own (rekey). Argon2id turns the passphrase and a random salt into a key pair;
// Zelkor.ini keeps only the salt, the limits and the public half (Database/backupkey), so a backup
// needs no passphrase and the settings open no archive. Every archive then carries the database key
// sealed to that public key (libsodium's sealed box: X25519 with XSalsa20-Poly1305) as an extra
// entry, which readers that do not know it restore as a stray file in Images that nothing reads.

#include <QByteArray>
#include <QString>

namespace zk {

// The entry's name in the archive.
QString keyEntryName();

// Why a new passphrase cannot be set ("" when it can): empty, too short, or the two differ.
QString backupPassphraseProblem(const QString& passphrase, const QString& repeated);
// Sets the passphrase (replacing one set before: older archives keep the old one). Slow on purpose
// (about a second). error gets the reason on failure.
bool SetBackupPassphrase(const QString& passphrase, QString* error);
bool BackupPassphraseSet();

// The key entry for an archive of a database encrypted with dbKey; empty when no passphrase is set
// (or the stored setting is damaged: error then says so).
QByteArray SealedKeyEntry(const QString& dbKey, QString* error = nullptr);

enum class Unseal { Ok, WrongPassphrase, Damaged };
// Recovers the database key from an archive's key entry. Slow on purpose.
Unseal UnsealKeyEntry(const QByteArray& entry, const QString& passphrase, QString* dbKey);

} // namespace zk
