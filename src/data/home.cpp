#include "data/home.h"

#include "data/appstate.h"
#include "data/ini.h"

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
    return executableDir;
}

QString templateDir(const QString& executableDir) {
    const QByteArray env = qgetenv("ZELKOR_TEMPLATE");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    return QDir(executableDir).filePath(QStringLiteral("template"));
}

bool layoutHome(const QString& home, const QString& templateDirectory, QString* error) {
    QDir h(home);
    if (!h.mkpath(QStringLiteral("."))) {
        if (error) *error = QStringLiteral("A programkönyvtár nem hozható létre: %1").arg(home);
        return false;
    }
    for (const char* sub : {"Data", "Images", "Jelentesek", "Mentesek"}) h.mkpath(QString::fromLatin1(sub));

    QDir t(templateDirectory);
    if (t.exists()) {
        QDirIterator it(templateDirectory, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString src = it.next();
            const QString rel = t.relativeFilePath(src);
            const QString dst = h.filePath(rel);
            if (QFileInfo::exists(dst)) continue;
            QDir().mkpath(QFileInfo(dst).absolutePath());
            if (!QFile::copy(src, dst)) {
                if (error) *error = QStringLiteral("Nem másolható: %1").arg(rel);
                return false;
            }
            QFile::setPermissions(dst, QFile::permissions(dst) | QFileDevice::WriteOwner);
        }
    } else if (!QFileInfo::exists(h.filePath(QStringLiteral("Data/fogadat.dat")))) {
        if (error) *error = QStringLiteral("A telepítőkészlet nem található: %1").arg(templateDirectory);
        return false;
    }

    const QString previous = AppState::instance().homeDir();
    AppState::instance().setHomeDir(home);
    if (!iniExists()) IniDefaults(nullptr);
    if (!previous.isEmpty()) AppState::instance().setHomeDir(previous);
    return true;
}

} // namespace zk
