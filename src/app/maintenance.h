#pragma once
// Archiving, restoring and compacting the database, as the "Karbantartás" menu and the command
// line run them. The menu flows ask and tell through the dialog service; the windows layer only
// adds the progress bar and reopens the database afterwards.

#include <QString>
#include <functional>

namespace zk {

// Percent done, called on the caller's thread while the work runs in the background.
using PercentProgress = std::function<void(int percent)>;

// The database file the maintenance works on: Database/path; when Zelkor.ini names no existing
// file the default path is written there, and without Zelkor.ini the defaults are created first.
QString maintenanceDatabasePath();

// Copies the database into a new file beside it with the same key and lets the copy take the old
// file's name only when it is complete and reads back; removeDuplicates first deletes the deleted
// surgery rows whose code occurs more than once. Needs the file exclusively. heldElsewhere is set
// when a workstation holds the database.
bool compactDatabaseFile(const QString& path, const QString& key, bool removeDuplicates, QString* error,
                         bool* heldElsewhere = nullptr);

// Writes an archive of the home into dir/Zelkor_mentes while holding the database exclusively,
// and records Database/lastsave once the archive exists.
bool writeBackup(const QString& dir, QString* archivePath, QString* error, bool* heldElsewhere = nullptr,
                 const PercentProgress& progress = {});

// Why an archive may not be restored into target ("" when it may).
QString restoreRefusal(const QString& target);

// Gives the backup passphrase for the attempt-th time (true with it; false: none, give up).
using PassphraseAsk = std::function<bool(int attempt, QString* passphrase)>;
// How a restore ended.
enum class RestoreOutcome { Restored, RestoredWithoutKey, Failed, NoPassphrase, WrongPassphrase };
// Restores an archive into target (after restoreRefusal). The database it holds must open before
// anything takes a name in the target: with this home's key or the program's own; otherwise with
// the key in the archive's key entry, recovered with the passphrase from ask (asked again after a
// wrong one), which is then written into the target's Zelkor.ini so that the folder opens as a
// home. An archive without a key entry whose database no key here opens is restored as it is
// (RestoredWithoutKey, error says what is missing). Failed and the passphrase outcomes leave nothing
// of the archive in the target; error says why.
RestoreOutcome restoreBackup(const QString& archive, const QString& target, QString* error,
                             const PassphraseAsk& ask, const PercentProgress& progress = {});

// Sets the backup passphrase typed twice, with the messages of the window. True when set.
bool setBackupPassphraseWithMessages(const QString& passphrase, const QString& repeated);
// Why re-keying the database must wait ("" when it may go on): without a backup passphrase the
// archives made afterwards open on no other machine.
QString rekeyRefusal();

// Menu flows with every question and message. archiveFromMenu and compactFromMenu return true
// when they closed the database (the caller reopens it for the administrator).
bool archiveFromMenu(const PercentProgress& progress = {});
void restoreFromMenu(const PercentProgress& progress = {});
bool compactFromMenu();
// The compaction offered when the shared opening failed (without the surgery clean-up).
bool compactInPlace();

} // namespace zk
