// zelkor-updater: replaces the program's files with a signed release and starts the program again.
// The program starts it after it has closed its database and ended. It reads the update server's
// address, the CA bundle and the release signing key from the home's Zelkor.ini (section
// Frissites), fetches ZKversion.txt (first line: the version; second line: the release archive's
// file name), the release archive (tar.gz) and its detached Ed25519 signature (archive name +
// ".sig", base64). Nothing is replaced unless the signature verifies; every file is replaced by a
// rename, and if one fails the ones already replaced are put back.
//   zelkor-updater [--home DIR] [--program-dir DIR] [--no-restart]
// Exit codes: 0 updated, 1 nothing changed (refused or failed), 2 wrong use.
#include "data/download.h"
#include "data/signature.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

extern "C" {
[[gnu::used]] const char zelkor_updater_version_marker[] = "ZELKOR_FILE_VERSION=1.1.0.4;";
}

namespace {

QString g_log;

void note(const QString& text) {
    std::fprintf(stderr, "zelkor-updater: %s\n", qPrintable(text));
    QFile f(g_log);
    if (f.open(QIODevice::Append | QIODevice::Text))
        f.write((QDateTime::currentDateTime().toString(Qt::ISODate) + u' ' + text + u'\n').toUtf8());
}

// One value of section Frissites of Zelkor.ini (sections and keys without regard to case).
QString setting(const QString& home, const QString& key) {
    QFile f(QDir(home).filePath(QStringLiteral("Zelkor.ini")));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    bool inSection = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            inSection = line.mid(1, line.size() - 2)
                            .trimmed()
                            .compare(QLatin1String("Frissites"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const int eq = line.indexOf(u'=');
        if (inSection && eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

struct Replaced {
    QString target;
    QString backup; // empty: the file was new
};

// Moves every file of staging into programDir; on failure puts back what was replaced.
bool replaceFiles(const QString& staging, const QString& programDir, QString* error) {
    QStringList files;
    QDirIterator it(staging, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        if (f.isSymLink() || (!f.isFile() && !f.isDir())) {
            *error = QStringLiteral("a kiadás nem közönséges fájlt tartalmaz: ") + f.fileName();
            return false;
        }
        if (f.isFile()) files << QDir(staging).relativeFilePath(f.absoluteFilePath());
    }
    if (files.isEmpty()) {
        *error = QStringLiteral("a kiadás üres");
        return false;
    }
    QVector<Replaced> done;
    auto undo = [&] {
        for (auto r = done.rbegin(); r != done.rend(); ++r) {
            if (r->backup.isEmpty())
                QFile::remove(r->target);
            else
                std::rename(QFile::encodeName(r->backup).constData(),
                            QFile::encodeName(r->target).constData());
        }
    };
    for (const QString& rel : files) {
        const QString target = QDir(programDir).filePath(rel);
        Replaced r{target, {}};
        if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            undo();
            *error = QStringLiteral("nem hozható létre: ") + QFileInfo(target).absolutePath();
            return false;
        }
        if (QFileInfo::exists(target)) {
            r.backup = target + QStringLiteral(".regi");
            QFile::remove(r.backup);
            if (std::rename(QFile::encodeName(target).constData(), QFile::encodeName(r.backup).constData()) !=
                0) {
                undo();
                *error = QStringLiteral("nem cserélhető: ") + target;
                return false;
            }
        }
        done.push_back(r);
        if (std::rename(QFile::encodeName(QDir(staging).filePath(rel)).constData(),
                        QFile::encodeName(target).constData()) != 0) {
            undo();
            *error = QStringLiteral("nem cserélhető: ") + target;
            return false;
        }
    }
    for (const Replaced& r : done)
        if (!r.backup.isEmpty()) QFile::remove(r.backup);
    return true;
}

bool update(const QString& home, const QString& programDir) {
    QString base = setting(home, QStringLiteral("url"));
    if (base.isEmpty()) base = QStringLiteral("https://frissites.zelkor.hu/zelkor/");
    if (!base.endsWith(u'/')) base += u'/';
    zk::DownloadOptions options;
    options.caBundle = setting(home, QStringLiteral("cabundle"));
    QString error;
    QByteArray version;
    if (!zk::downloadBytes(base + QStringLiteral("ZKversion.txt"), &version, options, &error)) {
        note(QStringLiteral("a verzió fájl nem tölthető le: ") + error);
        return false;
    }
    const QList<QByteArray> lines = version.split('\n');
    const QString name = lines.size() > 1 ? QString::fromLatin1(lines[1]).trimmed() : QString();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*$"));
    if (!plain.match(name).hasMatch()) {
        note(QStringLiteral("a verzió fájl nem nevez meg kiadást"));
        return false;
    }
    QByteArray release, signature;
    if (!zk::downloadBytes(base + name, &release, options, &error) ||
        !zk::downloadBytes(base + name + QStringLiteral(".sig"), &signature, options, &error)) {
        note(QStringLiteral("a kiadás nem tölthető le: ") + error);
        return false;
    }
    if (!zk::signatureValid(release, signature, setting(home, QStringLiteral("pubkey")), &error)) {
        note(QStringLiteral("a kiadás aláírása nem fogadható el, semmi nem változott: ") + error);
        return false;
    }
    // Unpacked beside the program files, so that each one moves into place by a rename.
    QTemporaryDir work(QDir(programDir).filePath(QStringLiteral(".frissites-XXXXXX")));
    QFile archive(work.filePath(QStringLiteral("kiadas.tar.gz")));
    if (!work.isValid() || !archive.open(QIODevice::WriteOnly) || archive.write(release) != release.size()) {
        note(QStringLiteral("a kiadás nem menthető a program könyvtárába"));
        return false;
    }
    archive.close();
    const QString staging = work.filePath(QStringLiteral("tartalom"));
    QDir().mkpath(staging);
    QProcess tar;
    tar.start(QStringLiteral("tar"), {QStringLiteral("-xzf"), archive.fileName(), QStringLiteral("-C"),
                                      staging, QStringLiteral("--no-same-owner")});
    if (!tar.waitForFinished(300000) || tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
        note(QStringLiteral("a kiadás nem bontható ki: ") +
             QString::fromLocal8Bit(tar.readAllStandardError()));
        return false;
    }
    if (!replaceFiles(staging, programDir, &error)) {
        note(QStringLiteral("a csere nem sikerült, a régi fájlok maradtak: ") + error);
        return false;
    }
    note(QStringLiteral("a program frissítve: ") + name);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString home = qEnvironmentVariable("ZELKOR_HOME");
    QString programDir = QCoreApplication::applicationDirPath();
    bool restart = true;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--home") && i + 1 < args.size())
            home = args[++i];
        else if (args[i] == QLatin1String("--program-dir") && i + 1 < args.size())
            programDir = args[++i];
        else if (args[i] == QLatin1String("--no-restart"))
            restart = false;
        else {
            std::fprintf(stderr, "usage: zelkor-updater [--home DIR] [--program-dir DIR] [--no-restart]\n");
            return 2;
        }
    }
    if (home.isEmpty()) home = programDir;
    g_log = QDir(home).filePath(QStringLiteral("frissites.log"));
    const bool updated = update(home, programDir);
    // The program starts again either way: with the new files, or with the old ones untouched.
    const QString program = QDir(programDir).filePath(QStringLiteral("zelkor"));
    if (restart && QFileInfo(program).isExecutable()) {
        QProcess p;
        p.setProgram(program);
        p.setWorkingDirectory(programDir);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELKOR_HOME"), home);
        p.setProcessEnvironment(env);
        if (!p.startDetached()) note(QStringLiteral("a program nem indítható újra: ") + program);
    }
    return updated ? 0 : 1;
}
