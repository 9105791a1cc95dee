#pragma once
// The program folder's releases and their switch. An installed program folder P holds each release
// whole in a folder of its own, P/kiadasok/NAME, and the link P/kiadas names the one in use; the
// programs are started through links beside it (P/zelkor -> kiadas/zelkor). An update unpacks the
// whole new release under a fixed staging name, renames it to its own folder and then switches in
// one step: a new link renamed over P/kiadas. A process killed at any point leaves the old release
// in use or the new one, never a mix; the next start removes what an unfinished update left.
//
// A program folder laid out flat (the files directly in P, as a build leaves them) becomes this
// layout at its first update: the new release goes into its folder and each program entry of P is
// then replaced by a link, the programs before their libraries, so that an old program started
// meanwhile still finds its own libraries.
//
// Plain QtCore and the standard library only: the separate updater builds it too.

#include <QString>
#include <QStringList>

namespace zk {

// Where updates come from: the file frissites.ini beside the program (section Frissites: url,
// pubkey, cabundle), else the values built into the program. Never the home's settings: whoever
// can write those must not choose the source of the programs or the key they are signed with.
struct UpdateSource {
    QString url;       // ends with "/"
    QString publicKey; // base64 Ed25519; empty: nothing is ever accepted
    QString caBundle;  // empty: the system's store
};
UpdateSource updateSource(const QString& releaseDir);
QString updateSourceFile(const QString& releaseDir);

// The folder the user installed into, for the folder an executable runs from (links resolved):
// P for P/kiadasok/NAME, else the folder itself.
QString programRoot(const QString& executableDir);
// The folder of the release in use below root (root itself when laid out flat).
QString currentRelease(const QString& root);

// Cleans up after an update that did not finish: the staging folder and a new link that were not
// renamed, releases other than the one in use, links of the release in use still missing, and the
// random-named work folders of older updaters. Never touches a folder holding a home. True when
// the folder is whole (nothing left to clean or cleaned); log gets a line per action.
bool recoverRelease(const QString& root, QStringList* log = nullptr);

// recoverRelease at a program's start, unless an update is running (its lock held).
void recoverReleaseIfIdle(const QString& root);
// The lock an update holds while it runs.
QString updateLockFile(const QString& root);

// Installs the release unpacked in staging (a folder below root/kiadasok made by stagingDir())
// under the name and switches to it, as described above. False with the reason in *error; the
// release in use is then unchanged.
QString stagingDir(const QString& root);
bool switchRelease(const QString& root, const QString& name, QString* error);

} // namespace zk
