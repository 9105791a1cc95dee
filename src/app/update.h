#pragma once
// The program's update check, the start-up check of the libraries it loads, and the starting (or
// fetching) of the separate updater program zelkor-updater. The update server's address, its CA
// bundle and the key that release files must be signed with come from frissites.ini beside the
// program or are built in (app/release.h), never from the home's settings.

#include "data/download.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace zk {

struct UpdateSettings {
    QString baseUrl; // ends with "/"
    QString host;
    QString publicKey;
    DownloadOptions download;
};
UpdateSettings updateSettings();

// The folder the program runs from (its release, links resolved); tests set another.
QString programDir();
void setProgramDir(const QString& dir);

// The published version: characters 5 to 14 of the version file's first line.
QString publishedVersion(const QString& firstLine);
// "v" + V[1] + "." + V[2..3] + " build: " + V[4..8] (the menu check's form).
QString menuDisplayForm(const QString& v);
// "v" + V[1] + "." + V[2] + " build: " + V[3..7] (the periodic check's form).
QString timerDisplayForm(const QString& v);

// Shared libraries the program loads: libdorvat beside the program, the rest wherever the system
// resolves them.
QStringList requiredLibraries();
// False as soon as one library is missing; then libdorvat's file date must not be before 2011.04.28.
bool LibrariesPresent(const QString& programDir, const QStringList& libraries = requiredLibraries());

QString updaterFileName();
// The updater in the program directory.
QString updaterPath();

// Starts the updater when it is present, carries a valid release signature (zelkor-updater.sig
// beside it) and is not older than minimumVersion, else offers to fetch it with its signature
// (verified before it is saved). exitProgram closes the program before the start. False when
// nothing was started.
bool StartUpdater(const QString& minimumVersion, const std::function<void()>& exitProgram);

// "Programfrissítés keresése".
void updateCheckFromMenu(const std::function<void()>& exitProgram);

// One run of the periodic check.
struct PeriodicCheck {
    bool downloaded = false;
    bool newer = false;
    QString alert;         // the desktop alert's text when newer
    bool outdated = false; // more than three builds behind (first run only)
};
PeriodicCheck periodicUpdateCheck(bool firstRun);

// How the updater is started (tests record instead); true when it started.
using UpdaterStarter = std::function<bool(const QString& path)>;
void setUpdaterStarter(UpdaterStarter starter);

} // namespace zk
