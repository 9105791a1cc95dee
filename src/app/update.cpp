/*
 * Update checking and updater start-up. fetchVersion downloads the version file into the home and
 * reduces its first line with publishedVersion. The menu check and the periodic check then compare
 * that text with the running version. StartUpdater starts the updater from the home only when its
 * signature verifies against the key from updateSettings; otherwise it offers to download it and
 * its signature. startProcess hands the path to a starter installed by setUpdaterStarter when
 * there is one, or else to QProcess. LibrariesPresent checks the shared libraries at start-up.
 */
#include "app/update.h"

#include "app/release.h"

#include "data/appstate.h"
#include "data/background.h"
#include "data/rutin.h"
#include "data/safefile.h"
#include "data/signature.h"
#include "data/ui.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <dlfcn.h>

namespace zk {

namespace {

// The only library that is looked for as a file in the program directory rather than through the
// system loader.
const QString kDorvat = QStringLiteral("libdorvat.so.5");

// Function-local statics shared by programDir/setProgramDir and by startProcess/setUpdaterStarter.
QString& programDirSetting() {
    static QString dir;
    return dir;
}

UpdaterStarter& starter() {
    static UpdaterStarter s;
    return s;
}

// An installed starter replaces the real start entirely. startDetached lets the updater keep
// running after exitProgram closes this program.
bool startProcess(const QString& path) {
    if (starter()) return starter()(path);
    QProcess p;
    p.setProgram(path);
    p.setWorkingDirectory(QFileInfo(path).absolutePath());
    // The updater finds this home and the program's folder the way the program does.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZELKOR_HOME"), AppState::instance().homeDir());
    env.insert(QStringLiteral("ZELKOR_PROGRAM_DIR"), programRoot(programDir()));
    p.setProcessEnvironment(env);
    return p.startDetached();
}

QString connectFailure(const UpdateSettings& s) {
    return QStringLiteral("Nem sikerült kapcsolódni a ") + s.host + QStringLiteral(" weboldalhoz!");
}

// Downloads ZKversion.txt into the program directory; the published version, or a null string.
QString fetchVersion(const UpdateSettings& s) {
    const QString local = AppState::instance().homePath(QStringLiteral("ZKversion.txt"));
    const bool ok = runInBackground(
        [&] { return downloadFile(s.baseUrl + QStringLiteral("ZKversion.txt"), local, s.download); });
    // Returns a null string when the download or the opening of the saved file fails.
    // updateCheckFromMenu treats null as a connection failure.
    if (!ok) return {};
    QFile f(local);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString first = QString::fromLatin1(f.readLine()).remove(u'\r').remove(u'\n');
    return publishedVersion(first);
}

} // namespace

UpdateSettings updateSettings() {
    const UpdateSource source = updateSource(programDir());
    UpdateSettings s;
    s.baseUrl = source.url;
    s.host = QUrl(s.baseUrl).host();
    s.publicKey = source.publicKey;
    s.download.caBundle = source.caBundle;
    return s;
}

// An empty setting, including one set back to empty, falls back to the executable's directory.
QString programDir() {
    return programDirSetting().isEmpty() ? QCoreApplication::applicationDirPath() : programDirSetting();
}

void setProgramDir(const QString& dir) {
    programDirSetting() = dir;
}

// Skips the first four characters and takes up to ten. A shorter line gives a shorter or empty
// result.
QString publishedVersion(const QString& firstLine) {
    return firstLine.mid(4, 10);
}

// For "1234567890" this gives "v1.23 build: 45678".
QString menuDisplayForm(const QString& v) {
    return u'v' + v.mid(0, 1) + u'.' + v.mid(1, 2) + QStringLiteral(" build: ") + v.mid(3, 5);
}

// For "1234567890" this gives "v1.2 build: 34567", one digit less in the minor part than the menu
// form.
QString timerDisplayForm(const QString& v) {
    return u'v' + v.mid(0, 1) + u'.' + v.mid(1, 1) + QStringLiteral(" build: ") + v.mid(2, 5);
}

QStringList requiredLibraries() {
#ifdef ZELKOR_PLAIN_SQLITE
    const QString engine = QStringLiteral("libsqlite3.so.0");
#else
    const QString engine = QStringLiteral("libsqlcipher.so.0");
#endif
    return {QStringLiteral("libcurl.so.4"), QStringLiteral("libcrypto.so.3"), kDorvat,
            QStringLiteral("libssl.so.3"),  QStringLiteral("libz.so.1"),      engine};
}

// A system library passes if it is already loaded (RTLD_NOLOAD) or can be loaded now. The handle
// is closed again at once.
bool LibrariesPresent(const QString& programDir, const QStringList& libraries) {
    for (const QString& lib : libraries) {
        if (lib == kDorvat) {
            if (!QFileInfo(QDir(programDir).filePath(lib)).isFile()) return false;
            continue;
        }
        // Already loaded by the program, or at least resolvable by the system's loader.
        const QByteArray name = QFile::encodeName(lib);
        void* h = dlopen(name.constData(), RTLD_LAZY | RTLD_NOLOAD);
        if (!h) h = dlopen(name.constData(), RTLD_LAZY);
        if (!h) return false;
        dlclose(h);
    }
    if (!libraries.contains(kDorvat)) return true;
    const QFileInfo dorvat(QDir(programDir).filePath(kDorvat));
    // Comparing "yyyy.MM.dd." texts works as a date order because every field is zero-padded, with
    // the year first.
    return dorvat.lastModified().toString(QStringLiteral("yyyy.MM.dd.")) >= QLatin1String("2011.04.28.");
}

QString updaterFileName() {
    return QStringLiteral("zelkor-updater");
}

QString updaterPath() {
    return AppState::instance().homePath(updaterFileName());
}

// The updater in the home is started only when it exists, its signature verifies, and
// FileVersionString is not below minimumVersion, compared as text. Any other case shows why and
// offers a fresh download.
bool StartUpdater(const QString& minimumVersion, const std::function<void()>& exitProgram) {
    const QString path = updaterPath();
    const QString signaturePath = path + QStringLiteral(".sig");
    const bool present = QFileInfo::exists(path);
    const UpdateSettings s = updateSettings();
    // Whatever lies in the home runs only with the release signature: anyone able to write the
    // home could have put it there.
    QString untrusted;
    if (present) {
        QFile program(path), signature(signaturePath);
        QByteArray bytes, sig;
        if (program.open(QIODevice::ReadOnly)) bytes = program.readAll();
        if (signature.open(QIODevice::ReadOnly)) sig = signature.readAll();
        // signatureValid may fail without giving a reason, so a general invalid-signature text is
        // used instead.
        if (!signatureValid(bytes, sig, s.publicKey, &untrusted) && untrusted.isEmpty())
            untrusted = QStringLiteral("Az aláírás nem érvényes.");
    }
    if (present && untrusted.isEmpty() && FileVersionString(path) >= minimumVersion) {
        if (exitProgram) exitProgram();
        return startProcess(path);
    }
    const QString caption = QStringLiteral("Hiba a program frissítésekor!");
    // The message names the first failing condition: missing file, then bad signature, then too
    // old a version.
    MyMessage(!present ? QStringLiteral("Nem található a program-frissítő modul! (%1)").arg(updaterFileName())
              : !untrusted.isEmpty()
                  ? QStringLiteral("A program-frissítő modul (%1) nem indítható: ").arg(updaterFileName()) +
                        untrusted
                  : QStringLiteral("A program-frissítő modul! (%1) újabb verziója szükséges a frissítéshez!")
                        .arg(updaterFileName()),
              mkError, mbOk, caption);
    const QString url = s.baseUrl + updaterFileName();
    if (MyMessage(QStringLiteral("A hiányzó program letölthető innen: ") + url +
                      QStringLiteral(" Letölti most?"),
                  mkQuestion, mbYes | mbNo, QStringLiteral("Hiányzó program pótlása")) != mrYes)
        return false;
    // A downloaded program runs only when it carries the release signature.
    QByteArray program, signature;
    // Because of &&, the signature is downloaded only after the program itself arrived. Either
    // failure reports a connection error.
    const bool fetched = runInBackground([&] {
        return downloadBytes(url, &program, s.download) &&
               downloadBytes(url + QStringLiteral(".sig"), &signature, s.download);
    });
    if (!fetched) {
        MyMessage(connectFailure(s), mkError, mbOk, QStringLiteral("Hiba a kapcsolódáskor!"));
        return false;
    }
    QString why;
    if (!signatureValid(program, signature, s.publicKey, &why)) {
        MyMessage(QStringLiteral("A letöltött program-frissítő modul nem indítható: ") + why, mkError, mbOk,
                  caption);
        return false;
    }
    // The signature first: a program saved without it would not be started next time.
    for (const auto& [target, bytes, mode] :
         {std::tuple{signaturePath, signature, 0600}, std::tuple{path, program, 0700}}) {
        QString error;
        if (!writeFileSafely(target, bytes, &error, mode)) {
            MyMessage(QStringLiteral("A program-frissítő modul nem menthető: ") + error, mkError, mbOk,
                      caption);
            return false;
        }
    }
    MyMessage(
        QStringLiteral("A program-frissítő modul (%1) sikeresen letöltve! A Zelkor frissítése következik!")
            .arg(updaterFileName()),
        mkInfo, mbOk, QStringLiteral("Program frissítés"));
    if (exitProgram) exitProgram();
    return startProcess(path);
}

// A null version means the download failed. Otherwise the trimmed version is compared as text with
// the running version, and only a greater one leads to the download question.
void updateCheckFromMenu(const std::function<void()>& exitProgram) {
    const UpdateSettings s = updateSettings();
    const QString v = fetchVersion(s);
    if (v.isNull()) {
        MyMessage(connectFailure(s), mkError, mbOk, QStringLiteral("Hiba a kapcsolódáskor!"));
        return;
    }
    const QString shown = menuDisplayForm(v);
    if (v.trimmed() <= AppState::instance().programVersion) {
        MyMessage(QStringLiteral("Ön a legfrissebb programverziót használja! ") + shown, mkInfo, mbOk,
                  QStringLiteral("Nincs elérhető frissítés"));
        return;
    }
    if (MyMessage(QStringLiteral("A program ") + shown +
                      QStringLiteral(" verziója letölthető! Kívánja letölteni a frissítést most?"),
                  mkQuestion, mbYes | mbNo, QStringLiteral("Újabb verzió letöltése"), mbYes) != mrYes)
        return;
    // Fixed minimum version the installed updater must have before it is started for this update.
    StartUpdater(QStringLiteral("1.1.0.3"), exitProgram);
}

// The old version file is removed first, so a stale copy cannot stand in for a download that
// fails. In that case downloaded stays false.
PeriodicCheck periodicUpdateCheck(bool firstRun) {
    PeriodicCheck r;
    QFile::remove(AppState::instance().homePath(QStringLiteral("ZKversion.txt")));
    const QString v = fetchVersion(updateSettings());
    if (v.isNull()) return r;
    r.downloaded = true;
    const QString current = AppState::instance().programVersion;
    const QString trimmed = v.trimmed();
    if (trimmed > current) {
        r.newer = true;
        r.alert = QStringLiteral("Figyelem! A Zelkor újabb verziója :") + timerDisplayForm(v) +
                  QStringLiteral(" letölthető!");
        bool okV = false, okP = false;
        const qlonglong published = trimmed.toLongLong(&okV), mine = current.toLongLong(&okP);
        // Only on the first run, and only when both versions parse as numbers. For example,
        // published 1045 and running 1041 gives 1042 > 1041, so it counts as outdated.
        r.outdated = firstRun && okV && okP && published - 3 > mine;
    }
    return r;
}

// Passing an empty function restores the real QProcess start.
void setUpdaterStarter(UpdaterStarter s) {
    starter() = std::move(s);
}

} // namespace zk
