#include "data/home.h"

#include "data/appstate.h"
#include "data/ini.h"
#include "data/safefile.h"
#include "data/services.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace zk {

QString resolveHome(QStringList& args, const QString& executableDir) {
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--home") && i + 1 < args.size()) {
            const QString dir = args[i + 1];
            args.remove(i, 2);
            return QDir(dir).absolutePath();
        }
        if (args[i].startsWith(QLatin1String("--home="))) {
            const QString dir = args[i].mid(7);
            args.removeAt(i);
            return QDir(dir).absolutePath();
        }
    }
    const QByteArray env = qgetenv("ZELKOR_HOME");
    if (!env.isEmpty()) return QDir(QString::fromLocal8Bit(env)).absolutePath();
    // A program folder that carries its own template (a copied or built program) is its home while
    // it is writable; an installed program keeps the home in the user's data folder.
    const QFileInfo folder(executableDir);
    if (folder.isWritable() && QFileInfo(QDir(executableDir).filePath(QStringLiteral("template"))).isDir())
        return executableDir;
    QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::home().filePath(QStringLiteral(".local/share"));
    return QDir(data).filePath(QStringLiteral("zelkor"));
}

QString installedDataDir(const QString& executableDir) {
    return QDir::cleanPath(QDir(executableDir).filePath(QStringLiteral("../../share/zelkor")));
}

QString templateDir(const QString& executableDir) {
    const QByteArray env = qgetenv("ZELKOR_TEMPLATE");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    const QString beside = QDir(executableDir).filePath(QStringLiteral("template"));
    if (QFileInfo(beside).isDir()) return beside;
    return QDir(installedDataDir(executableDir)).filePath(QStringLiteral("template"));
}

namespace {

constexpr QFileDevice::Permissions kPrivateDir =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A new settings file: the service sections with their comments, owner only from the first byte on.
bool writeNewSettings(const QString& path) {
    return writeFileSafely(path, services::iniTemplate().toUtf8());
}

// Takes group and others' access off an existing file or folder (a home laid out by an older version).
void keepPrivate(const QString& path) {
    if (QFileInfo::exists(path))
        QFile::setPermissions(path,
                              QFile::permissions(path) & (kPrivateDir | QFileDevice::ReadUser |
                                                          QFileDevice::WriteUser | QFileDevice::ExeUser));
}

} // namespace

bool layoutHome(const QString& home, const QString& templateDirectory, QString* error) {
    // The home holds patients' data and the database key: only its owner may enter it.
    QDir h(home);
    if (!h.mkpath(QStringLiteral("."))) {
        if (error) *error = QStringLiteral("A programkönyvtár nem hozható létre: %1").arg(home);
        return false;
    }
    QFile::setPermissions(home, kPrivateDir);
    for (const char* sub : {"Data", "Images", "Jelentesek", "Mentesek"}) {
        const QString dir = h.filePath(QString::fromLatin1(sub));
        h.mkpath(dir);
        keepPrivate(dir);
    }

    QDir t(templateDirectory);
    if (t.exists()) {
        QDirIterator it(templateDirectory, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString src = it.next();
            const QString rel = t.relativeFilePath(src);
            const QString dst = h.filePath(rel);
            if (QFileInfo::exists(dst)) continue;
            const QString folder = QFileInfo(dst).absolutePath();
            if (!QFileInfo::exists(folder)) {
                QDir().mkpath(folder);
                QFile::setPermissions(folder, kPrivateDir);
            }
            if (!QFile::copy(src, dst)) {
                if (error) *error = QStringLiteral("Nem másolható: %1").arg(rel);
                return false;
            }
            QFile::setPermissions(dst, kPrivateFile);
        }
    } else if (!QFileInfo::exists(h.filePath(QStringLiteral("Data/fogadat.dat")))) {
        if (error) *error = QStringLiteral("A telepítőkészlet nem található: %1").arg(templateDirectory);
        return false;
    }
    for (const char* file : {"Zelkor.ini", "zkerrlog.LOG", "Data/fogadat.dat", "Data/fogadat.dat.lck"})
        keepPrivate(h.filePath(QString::fromLatin1(file)));

    const QString previous = AppState::instance().homeDir();
    AppState::instance().setHomeDir(home);
    // A new home's settings start with the service sections, each key with a comment saying what it is.
    const bool iniWritten = iniExists() || (writeNewSettings(iniPath()) && IniDefaults(nullptr));
    if (!previous.isEmpty()) AppState::instance().setHomeDir(previous);
    if (!iniWritten) {
        if (error)
            *error = QStringLiteral("A beállítások nem menthetők: %1")
                         .arg(h.filePath(QStringLiteral("Zelkor.ini")));
        return false;
    }
    return true;
}

} // namespace zk
