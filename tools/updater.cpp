// zelkor-updater: installs a signed release into the program folder and starts the program again.
// The program starts it after it has closed its database and ended. The update server's address,
// its CA bundle and the release signing key come from frissites.ini beside the program in use
// (or the values built in), never from the home's Zelkor.ini. It fetches ZKversion.txt (first
// line: the version; second line: the release archive's file name), the release archive (tar.gz,
// the whole release) and its detached Ed25519 signature (archive name + ".sig", base64). Nothing is
// unpacked unless the signature verifies; the release is unpacked whole beside the one in use and
// switched to in one step (see app/release.h), so a kill at any moment leaves the old or the new
// release, and the next start (of the program or of the updater) tidies what was left.
//   zelkor-updater [--home DIR] [--program-dir DIR] [--no-restart]
// Exit codes: 0 updated, 1 nothing changed (refused or failed), 2 wrong use.
#include "app/release.h"
#include "data/download.h"
#include "data/signature.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>

extern "C" {
[[gnu::used]] const char zelkor_updater_version_marker[] = "ZELKOR_FILE_VERSION=1.1.0.4;";
}

namespace {

QString g_log;

// The log is the owner's alone: it names the home's folders.
void note(const QString& text) {
    std::fprintf(stderr, "zelkor-updater: %s\n", qPrintable(text));
    QFile f(g_log);
    if (f.open(QIODevice::Append | QIODevice::Text, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write((QDateTime::currentDateTime().toString(Qt::ISODate) + u' ' + text + u'\n').toUtf8());
    }
}

bool update(const QString& programDir) {
    // Only one update at a time, and no tidying by a starting program meanwhile.
    QLockFile lock(zk::updateLockFile(programDir));
    if (!lock.tryLock(60000)) {
        note(QStringLiteral("egy másik frissítés fut, semmi nem változott"));
        return false;
    }
    QStringList tidied;
    zk::recoverRelease(programDir, &tidied);
    for (const QString& t : tidied)
        note(QStringLiteral("egy félbemaradt frissítés maradéka: ") + t);
    const zk::UpdateSource source = zk::updateSource(zk::currentRelease(programDir));
    zk::DownloadOptions options;
    options.caBundle = source.caBundle;
    QString error;
    QByteArray version;
    if (!zk::downloadBytes(source.url + QStringLiteral("ZKversion.txt"), &version, options, &error)) {
        note(QStringLiteral("a verzió fájl nem tölthető le: ") + error);
        return false;
    }
    const QList<QByteArray> lines = version.split('\n');
    const QString name = lines.size() > 1 ? QString::fromLatin1(lines[1]).trimmed() : QString();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*\\.tar\\.gz$"));
    if (!plain.match(name).hasMatch()) {
        note(QStringLiteral("a verzió fájl nem nevez meg kiadást"));
        return false;
    }
    QByteArray release, signature;
    if (!zk::downloadBytes(source.url + name, &release, options, &error) ||
        !zk::downloadBytes(source.url + name + QStringLiteral(".sig"), &signature, options, &error)) {
        note(QStringLiteral("a kiadás nem tölthető le: ") + error);
        return false;
    }
    if (!zk::signatureValid(release, signature, source.publicKey, &error)) {
        note(QStringLiteral("a kiadás aláírása nem fogadható el, semmi nem változott: ") + error);
        return false;
    }
    // Unpacked whole under the fixed staging name beside the releases, then switched to.
    const QString staging = zk::stagingDir(programDir);
    if (!QDir().mkpath(staging)) {
        note(QStringLiteral("a kiadás nem bontható ki a program könyvtárába: ") + staging);
        return false;
    }
    QProcess tar;
    // Killed with the updater: an orphan still unpacking would race the next start's tidying.
    tar.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    tar.start(QStringLiteral("tar"), {QStringLiteral("-xzf"), QStringLiteral("-"), QStringLiteral("-C"),
                                      staging, QStringLiteral("--no-same-owner")});
    if (tar.waitForStarted(30000)) tar.write(release);
    tar.closeWriteChannel();
    if (!tar.waitForFinished(300000) || tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
        note(QStringLiteral("a kiadás nem bontható ki: ") +
             QString::fromLocal8Bit(tar.readAllStandardError()));
        zk::recoverRelease(programDir);
        return false;
    }
    const QString folder = name.left(name.size() - int(qstrlen(".tar.gz")));
    if (!zk::switchRelease(programDir, folder, &error)) {
        note(QStringLiteral("a csere nem sikerült, a régi kiadás maradt: ") + error);
        zk::recoverRelease(programDir);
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
    // The program names its folder; the updater itself lies in the home.
    QString programDir = qEnvironmentVariable("ZELKOR_PROGRAM_DIR", QCoreApplication::applicationDirPath());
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
    programDir = zk::programRoot(QDir(programDir).absolutePath());
    if (home.isEmpty()) home = programDir;
    g_log = QDir(home).filePath(QStringLiteral("frissites.log"));
    const bool updated = update(programDir);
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
