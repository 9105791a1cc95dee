// The update check against a local HTTPS server with a throwaway CA, the library check, starting
// or fetching the updater, and the updater itself replacing program files from a signed release.
#include "app/release.h"
#include "app/update.h"
#include "data/appstate.h"
#include "data/ini.h"
#include "testhome.h"
#include "testpki.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <httplib.h>
#include <random>
#include <sodium.h>
#include <sys/stat.h>
#include <thread>

using namespace zk;

namespace {

// Serves the files of a folder over HTTPS on 127.0.0.1.
class FileServer {
  public:
    // m_pki is built in the initializer list from m_dir.path(), which works only because m_dir is
    // declared before m_pki. The server is created in the body because its certificate files exist
    // only after m_pki is made.
    FileServer() : m_pki(fake::Pki::make(m_dir.path().toStdString(), "frissites", "IP:127.0.0.1")) {
        QDir().mkpath(root());
        m_server = std::make_unique<httplib::SSLServer>(m_pki.cert_file.c_str(), m_pki.key_file.c_str());
        // Files written under root() are served below /zelkor/. For example, put("ZKversion.txt")
        // appears at url() + "ZKversion.txt".
        m_server->set_mount_point("/zelkor", root().toStdString());
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        while (!m_server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // configure() sets the program directory globally, so it is reset here before the server goes.
    // Otherwise a later test would read settings pointing at a closed port.
    ~FileServer() {
        setProgramDir({});
        m_server->stop();
        m_thread.join();
    }
    QString root() const { return m_dir.filePath("www"); }
    QString url() const { return QString("https://127.0.0.1:%1/zelkor/").arg(m_port); }
    QString ca() const { return QString::fromStdString(m_pki.ca_file); }
    // ASSERT_TRUE works here only because the function returns void; a failed open ends just this
    // call, and the test goes on.
    void put(const QString& name, const QByteArray& data) const {
        QFile f(root() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // The program's own update settings (frissites.ini beside it) point here.
    void configure(const QString& publicKey = {}, const QString& url = {}) const {
        // Makes the temporary folder act as the program's folder, so the update code reads the
        // frissites.ini written next.
        setProgramDir(m_dir.path());
        writeSource(m_dir.path(), publicKey, url);
    }
    void writeSource(const QString& dir, const QString& publicKey = {}, const QString& url = {}) const {
        ASSERT_TRUE(test::writeBytes(dir + "/frissites.ini",
                                     QString("[Frissites]\nurl=%1\ncabundle=%2\npubkey=%3\n")
                                         .arg(url.isEmpty() ? this->url() : url, ca(), publicKey)
                                         .toUtf8()));
    }

  private:
    QTemporaryDir m_dir;
    fake::Pki m_pki;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;
};

// Each instance makes a fresh libsodium Ed25519 key pair, so two Signers never share a key. A
// second Signer therefore stands for "signed by someone else".
struct Signer {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    Signer() {
        // sodium_init returns 1 when already initialised and -1 only on failure, so any
        // non-negative result is accepted.
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(pk, sk);
    }
    static QString base64(const unsigned char* bin, size_t len) {
        // The encoded length includes the terminating NUL. fromLatin1 on a plain char pointer
        // stops at it, so the NUL is not part of the string.
        QByteArray out(int(sodium_base64_encoded_len(len, sodium_base64_VARIANT_ORIGINAL)), '\0');
        sodium_bin2base64(out.data(), size_t(out.size()), bin, len, sodium_base64_VARIANT_ORIGINAL);
        return QString::fromLatin1(out.constData());
    }
    QString publicKey() const { return base64(pk, sizeof pk); }
    // A detached signature, base64 plus a newline: the format the .sig files beside served files
    // are expected to have.
    QByteArray sign(const QByteArray& data) const {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.constData()),
                             static_cast<unsigned long long>(data.size()), sk);
        return base64(sig, sizeof sig).toLatin1() + "\n";
    }
};

// The texts of all shown messages in order, so whole sequences can be compared at once.
QStringList texts() {
    QStringList out;
    for (const ShownMessage& m : ui::script().shown)
        out << m.text;
    return out;
}

} // namespace

TEST(UpdateCheck, VersionFileAgainstTheRunningVersion) {
    test::TestHome home(false);
    FileServer server;
    server.configure();
    // The cases below are worked out against this running build, 39030.
    ASSERT_EQ(AppState::instance().programVersion, "39030");
    const struct {
        const char* line;
        bool firstRun;
        bool newer;
        bool outdated;
        const char* menuAnswer; // what the menu check says or asks
    } cases[] = {
        {"xyz 39031", true, true, false,
         "A program v3.90 build: 31 verziója letölthető! Kívánja letölteni a frissítést most?"},
        {"ABCD39034", true, true, true,
         "A program v3.90 build: 34 verziója letölthető! Kívánja letölteni a frissítést most?"},
        {"ABCD39034", false, true, false, nullptr},
        {"ABCD39033", true, true, false, nullptr},
        {"ABCD39030", true, false, false, "Ön a legfrissebb programverziót használja! v3.90 build: 30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The file's second line names the release archive; lines end in CRLF as the published
        // file does.
        server.put("ZKversion.txt", QByteArray(c.line) + "\r\nzelkor-39031.tar.gz\r\n");
        const PeriodicCheck r = periodicUpdateCheck(c.firstRun);
        EXPECT_TRUE(r.downloaded);
        EXPECT_EQ(r.newer, c.newer);
        EXPECT_EQ(r.outdated, c.outdated);
        if (QByteArray(c.line).endsWith("39031")) {
            EXPECT_EQ(r.alert, "Figyelem! A Zelkor újabb verziója :v3.9 build: 031 letölthető!");
        }
        // Every successful check keeps the downloaded version file unchanged in the home.
        EXPECT_EQ(test::readBytes(home.file("ZKversion.txt")),
                  QByteArray(c.line) + "\r\nzelkor-39031.tar.gz\r\n");
        if (!c.menuAnswer) continue;
        ui::script().shown.clear();
        // The menu check may ask whether to download; the queued mrNo declines it so nothing is
        // fetched.
        ui::script().messageAnswers << mrNo;
        updateCheckFromMenu({});
        ASSERT_EQ(ui::script().shown.size(), 1);
        EXPECT_EQ(ui::script().shown[0].text, QString::fromUtf8(c.menuAnswer));
    }
    // A server whose certificate the settings do not trust is no server at all.
    ASSERT_TRUE(
        test::writeBytes(home.file("masik/frissites.ini"), "[Frissites]\nurl=" + server.url().toUtf8()));
    setProgramDir(home.file("masik"));
    ui::script().shown.clear();
    EXPECT_FALSE(periodicUpdateCheck(true).downloaded);
    updateCheckFromMenu({});
    EXPECT_EQ(texts(), QStringList{"Nem sikerült kapcsolódni a 127.0.0.1 weboldalhoz!"});
    // Plain http is refused as well.
    server.configure({}, server.url().replace("https:", "http:"));
    EXPECT_FALSE(periodicUpdateCheck(true).downloaded);
    // The home's settings choose nothing: neither the server nor the key.
    server.configure();
    // Values in the home's ini are ignored: updateSettings() still takes the url from beside the
    // program, and the key stays empty.
    IniWrite("Frissites", "url", "https://127.0.0.1:1/zelkor/");
    IniWrite("Frissites", "pubkey", "AAAA");
    EXPECT_EQ(updateSettings().baseUrl, server.url());
    EXPECT_TRUE(updateSettings().publicKey.isEmpty());
    EXPECT_TRUE(periodicUpdateCheck(true).downloaded);
}

TEST(UpdateCheck, RequiredLibraries) {
    QTemporaryDir dir;
    const QString dorvat = dir.filePath("libdorvat.so.5");
    EXPECT_FALSE(LibrariesPresent(dir.path())); // missing
    ASSERT_TRUE(test::writeBytes(dorvat, "x"));
    QFile f(dorvat);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The library dated 2011-04-27 23:00 is rejected and the one dated 2011-04-28 00:05 accepted.
    // The required modification time therefore lies between the two.
    ASSERT_TRUE(
        f.setFileTime(QDateTime(QDate(2011, 4, 27), QTime(23, 0)), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_FALSE(LibrariesPresent(dir.path()));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2011, 4, 28), QTime(0, 5)), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_TRUE(LibrariesPresent(dir.path()));
    // Adding a required name that does not exist makes the whole check fail even though libdorvat
    // is fine.
    EXPECT_FALSE(LibrariesPresent(dir.path(), requiredLibraries() << "libnincsilyen.so.9"));
}

TEST(UpdateCheck, StartingOrFetchingTheUpdater) {
    test::TestHome home(false);
    FileServer server;
    Signer signer;
    server.configure(signer.publicKey());
    QStringList started;
    int exits = 0;
    // Replaces launching the real process: each start is recorded and reported as successful.
    setUpdaterStarter([&](const QString& path) {
        started << path;
        return true;
    });
    const auto exitProgram = [&] { ++exits; };
    const QString updater = home.file("zelkor-updater");
    // Split into two literals because "\x7fELF" would read E and F as further hex digits of the
    // escape. The embedded marker gives this updater version 1.1.0.2.
    const QByteArray old = "\x7f"
                           "ELF ... ZELKOR_FILE_VERSION=1.1.0.2; ...";
    ASSERT_TRUE(test::writeBytes(updater, old));
    // Unsigned, or signed by another key: never started, whatever its version.
    Signer other;
    // An empty signature file and a signature by another key are both refused, so started stays
    // empty.
    for (const QByteArray& sig : {QByteArray(), other.sign(old)}) {
        ASSERT_TRUE(test::writeBytes(updater + ".sig", sig));
        ui::script().shown.clear();
        ui::script().messageAnswers << mrOk << mrNo;
        EXPECT_FALSE(StartUpdater("1.1.0.1", exitProgram));
        EXPECT_TRUE(texts().value(0).startsWith("A program-frissítő modul (zelkor-updater) nem indítható: "))
            << texts().value(0).toStdString();
        EXPECT_TRUE(started.isEmpty());
    }
    ASSERT_TRUE(test::writeBytes(updater + ".sig", signer.sign(old)));
    ui::script().shown.clear();
    // Accepted at start-up, too old for the menu check.
    EXPECT_TRUE(StartUpdater("1.1.0.1", exitProgram));
    EXPECT_EQ(started, QStringList{updater});
    EXPECT_EQ(exits, 1);
    ui::script().messageAnswers << mrOk << mrNo;
    EXPECT_FALSE(StartUpdater("1.1.0.3", exitProgram));
    EXPECT_EQ(texts(),
              QStringList(
                  {"A program-frissítő modul! (zelkor-updater) újabb verziója szükséges a frissítéshez!",
                   "A hiányzó program letölthető innen: " + server.url() + "zelkor-updater Letölti most?"}));
    EXPECT_EQ(started.size(), 1);

    // Missing, and the server's copy carries a signature of other bytes: refused, nothing saved.
    QFile::remove(updater);
    const QByteArray program = "#!/bin/sh\n# ZELKOR_FILE_VERSION=1.1.0.4;\n";
    server.put("zelkor-updater", program);
    // The signature is valid for the key but covers other bytes, so the downloaded program must be
    // rejected and not written.
    server.put("zelkor-updater.sig", signer.sign("valami más"));
    ui::script().shown.clear();
    // mrOk acknowledges the "not found" notice and mrYes agrees to download; the third message, at
    // index 2, is the verdict.
    ui::script().messageAnswers << mrOk << mrYes;
    EXPECT_FALSE(StartUpdater("1.1.0.1", exitProgram));
    EXPECT_EQ(texts().value(0), "Nem található a program-frissítő modul! (zelkor-updater)");
    EXPECT_EQ(texts().value(2), "A letöltött program-frissítő modul nem indítható: Az aláírás nem érvényes.");
    EXPECT_FALSE(QFile::exists(updater));
    EXPECT_EQ(started.size(), 1);
    // Signed as published: saved, announced and started after the program has ended.
    server.put("zelkor-updater.sig", signer.sign(program));
    ui::script().shown.clear();
    // The last mrOk acknowledges the success notice. The updater and its signature are then saved,
    // made executable and started, and the program exits a second time.
    ui::script().messageAnswers << mrOk << mrYes << mrOk;
    EXPECT_TRUE(StartUpdater("1.1.0.1", exitProgram));
    EXPECT_EQ(texts().value(2),
              "A program-frissítő modul (zelkor-updater) sikeresen letöltve! A Zelkor frissítése "
              "következik!");
    EXPECT_EQ(test::readBytes(updater), program);
    EXPECT_EQ(test::readBytes(updater + ".sig"), signer.sign(program));
    EXPECT_TRUE(QFileInfo(updater).isExecutable());
    EXPECT_EQ(started.last(), updater);
    EXPECT_EQ(exits, 2);
    // The server cannot be reached.
    server.configure(signer.publicKey(), "https://127.0.0.1:1/zelkor/");
    QFile::remove(updater);
    ui::script().shown.clear();
    ui::script().messageAnswers << mrOk << mrYes;
    EXPECT_FALSE(StartUpdater("1.1.0.1", exitProgram));
    EXPECT_EQ(texts().value(2), "Nem sikerült kapcsolódni a 127.0.0.1 weboldalhoz!");
    // Restores the default starter so no later test keeps this lambda.
    setUpdaterStarter({});
}

namespace {

// Packs the folder's contents relative to "." and gzips them to stdout. The bytes returned are the
// release archive exactly as served and signed.
QByteArray tarGz(const QString& dir) {
    QProcess tar;
    tar.start("tar", {"-czf", "-", "-C", dir, "."});
    tar.waitForFinished(60000);
    return tar.readAllStandardOutput();
}

// Runs the built updater against the given home and program folder and returns its exit code.
// --no-restart keeps it from starting the program afterwards.
int runUpdater(const QString& home, const QString& programDir, bool restart = true) {
    QProcess p;
    QStringList args{"--home", home, "--program-dir", programDir};
    if (!restart) args << "--no-restart";
    p.start(test::binDir() + "/zelkor-updater", args);
    p.waitForFinished(60000);
    return p.exitCode();
}

// Polls for up to 250 × 20 ms = 5 s for the restarted program's marker file.
bool waitFor(const QString& path) {
    for (int i = 0; i < 250 && !QFile::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return QFile::exists(path);
}

// Names the updater may use for temporary and replaced files, plus its staging folder. An empty
// list means nothing of an update was left behind.
QStringList leftovers(const QString& programDir) {
    QStringList out = QDir(programDir)
                          .entryList({".frissites-*", "*.regi", ".kiadas.uj", ".*.kapcsolo"},
                                     QDir::AllEntries | QDir::Hidden | QDir::System);
    if (QFileInfo::exists(stagingDir(programDir))) out << stagingDir(programDir);
    return out;
}

} // namespace

// A flat program folder (as a build leaves it) gets the release in a folder of its own and links
// to it; only a release signed by the key beside the program is installed, and the home's
// settings choose neither the server nor the key.
TEST(Updater, InstallsOnlyASignedReleaseWhole) {
    test::TestHome home(false);
    // A fixed umask makes created file modes predictable; it is restored at the end.
    const mode_t umaskBefore = umask(022);
    FileServer server;
    Signer signer;
    QTemporaryDir program;
    // The key and url that count are those beside the program. The home's ini below names an
    // unreachable server and a different key, which must both be ignored.
    server.writeSource(program.path(), signer.publicKey());
    IniWrite("Frissites", "url", "https://127.0.0.1:1/zelkor/");
    IniWrite("Frissites", "pubkey", Signer().publicKey());
    // The fake program writes its mark and ZELKOR_HOME, so the marker file shows which release
    // restarted and in which home.
    const auto script = [&](const char* mark) {
        return QString("#!/bin/sh\necho \"%1 $ZELKOR_HOME\" > '%2/ujraindult'\n")
            .arg(mark, program.path())
            .toUtf8();
    };
    ASSERT_TRUE(test::writeBytes(program.filePath("libdorvat.so.5"), "regi"));
    ASSERT_TRUE(test::writeBytes(program.filePath("sajat.txt"), "marad"));
    ASSERT_TRUE(test::writeBytes(program.filePath("zelkor"), script("regi")));
    QFile::setPermissions(program.filePath("zelkor"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QTemporaryDir release;
    ASSERT_TRUE(test::writeBytes(release.filePath("libdorvat.so.5"), "uj"));
    ASSERT_TRUE(test::writeBytes(release.filePath("Help/uj.html"), "<p>uj</p>"));
    ASSERT_TRUE(test::writeBytes(release.filePath("zelkor"), script("uj")));
    QFile::setPermissions(release.filePath("zelkor"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    server.writeSource(release.path(), signer.publicKey());
    const QByteArray archive = tarGz(release.path());
    server.put("ZKversion.txt", "ZKV:39031\nzelkor-39031.tar.gz\n");
    server.put("zelkor-39031.tar.gz", archive);

    // A signature by another key: nothing changes, the old program starts again.
    Signer other;
    server.put("zelkor-39031.tar.gz.sig", other.sign(archive));
    // Exit code 1 with the old library untouched and no kiadas link: the badly signed archive was
    // refused before anything changed.
    EXPECT_EQ(runUpdater(home.path(), program.path()), 1);
    EXPECT_EQ(test::readBytes(program.filePath("libdorvat.so.5")), "regi");
    EXPECT_FALSE(QFileInfo::exists(program.filePath("kiadas")));
    ASSERT_TRUE(waitFor(program.filePath("ujraindult")));
    // The shell creates the marker file before echo writes to it, so a short wait lets the content
    // arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(test::readBytes(program.filePath("ujraindult")).trimmed(), "regi " + home.path().toUtf8());
    EXPECT_TRUE(test::readBytes(home.file("frissites.log")).contains("nem fogadható el"));
    EXPECT_EQ(QFileInfo(home.file("frissites.log")).permissions() & 0x0077, 0) << "the log is private";
    QFile::remove(program.filePath("ujraindult"));

    // Signed by the release key: installed in its folder, switched to, restarted in this home.
    server.put("zelkor-39031.tar.gz.sig", signer.sign(archive));
    EXPECT_EQ(runUpdater(home.path(), program.path()), 0);
    // The release sits in its own folder behind the kiadas link. The top-level files now read
    // through it, while sajat.txt, which is not in the release, stays.
    EXPECT_EQ(QFile::symLinkTarget(program.filePath("kiadas")), program.filePath("kiadasok/zelkor-39031"));
    EXPECT_EQ(test::readBytes(program.filePath("libdorvat.so.5")), "uj");
    EXPECT_EQ(test::readBytes(program.filePath("Help/uj.html")), "<p>uj</p>");
    EXPECT_EQ(test::readBytes(program.filePath("sajat.txt")), "marad");
    ASSERT_TRUE(waitFor(program.filePath("ujraindult")));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(test::readBytes(program.filePath("ujraindult")).trimmed(), "uj " + home.path().toUtf8());
    EXPECT_EQ(leftovers(program.path()), QStringList());
    // The program run from its release still finds the folder it was installed into.
    EXPECT_EQ(programRoot(program.filePath("kiadasok/zelkor-39031")), program.path());
    EXPECT_EQ(programRoot(program.path()), program.path());
    // Without the link in use the next start takes no release away.
    ASSERT_TRUE(QFile::rename(program.filePath("kiadas"), program.filePath("kiadas.felre")));
    EXPECT_TRUE(recoverRelease(program.path()));
    EXPECT_TRUE(QFileInfo::exists(program.filePath("kiadasok/zelkor-39031/libdorvat.so.5")));
    ASSERT_TRUE(QFile::rename(program.filePath("kiadas.felre"), program.filePath("kiadas")));
    // The same release again changes nothing.
    EXPECT_EQ(runUpdater(home.path(), program.path(), false), 1);
    EXPECT_EQ(test::readBytes(program.filePath("libdorvat.so.5")), "uj");
    umask(umaskBefore);
}

// The updater killed at random moments: the next start always finds the old release or the new
// one whole in use, and nothing of the unfinished update left behind.
TEST(Updater, AKillAtAnyMomentLeavesTheOldOrTheNewReleaseWhole) {
    test::TestHome home(false);
    FileServer server;
    Signer signer;
    // Many files make unpacking take long enough for the random kills to land inside it.
    constexpr int kFiles = 800;
    const auto makeRelease = [&](const QString& dir, const QByteArray& content) {
        for (int i = 0; i < kFiles; ++i)
            ASSERT_TRUE(test::writeBytes(QString("%1/lib/f%2").arg(dir).arg(i, 4, 10, QChar('0')), content));
        ASSERT_TRUE(test::writeBytes(dir + "/zelkor", "#!/bin/sh\n"));
        QFile::setPermissions(dir + "/zelkor", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        server.writeSource(dir, signer.publicKey());
    };
    QTemporaryDir work;
    // The program folder as an earlier update left it.
    const QString pristine = work.filePath("eredeti");
    // The layout an earlier update leaves: a release folder, a relative kiadas link to it, and
    // top-level zelkor and lib reached through kiadas.
    makeRelease(pristine + "/kiadasok/zelkor-39030", "regi\n");
    ASSERT_TRUE(QFile::link("kiadasok/zelkor-39030", pristine + "/kiadas"));
    ASSERT_TRUE(QFile::link("kiadas/zelkor", pristine + "/zelkor"));
    ASSERT_TRUE(QFile::link("kiadas/lib", pristine + "/lib"));
    makeRelease(work.filePath("uj"), "uj\n");
    const QByteArray archive = tarGz(work.filePath("uj"));
    server.put("ZKversion.txt", "ZKV:39031\nzelkor-39031.tar.gz\n");
    server.put("zelkor-39031.tar.gz", archive);
    server.put("zelkor-39031.tar.gz.sig", signer.sign(archive));

    const QString program = work.filePath("program");
    // cp -a copies the symbolic links as links, so each round starts from the same layout.
    const auto fresh = [&] {
        QDir(program).removeRecursively();
        QProcess cp;
        cp.start("cp", {"-a", pristine, program});
        return cp.waitForFinished(60000) && cp.exitCode() == 0;
    };
    // Which release is in use, and is it whole? "regi", "uj", or what is wrong.
    const auto inUse = [&]() -> QString {
        const QString dir = QFileInfo(program + "/kiadas").canonicalFilePath();
        if (dir.isEmpty()) return "nincs kiadás";
        const QStringList files = QDir(dir + "/lib").entryList(QDir::Files);
        if (files.size() != kFiles) return QString("%1 fájl").arg(files.size());
        const QByteArray first = test::readBytes(dir + "/lib/" + files[0]);
        for (const QString& f : files)
            if (test::readBytes(dir + "/lib/" + f) != first) return "vegyes: " + f;
        if (test::readBytes(program + "/lib/" + files.last()) != first) return "a hivatkozás máshová mutat";
        return QString::fromLatin1(first).trimmed();
    };

    // A whole run, watched: when the staging folder appears and when the switch comes.
    const QString staging = stagingDir(program);
    ASSERT_TRUE(fresh());
    const QString before = QFileInfo(program + "/kiadas").canonicalFilePath();
    QProcess whole;
    whole.start(test::binDir() + "/zelkor-updater",
                {"--home", home.path(), "--program-dir", program, "--no-restart"});
    QElapsedTimer clock;
    clock.start();
    qint64 staged = -1, switched = -1;
    // Polled at about 1 ms steps; staged and switched are the first moments the staging folder
    // exists and the link points elsewhere.
    while (!whole.waitForFinished(1)) {
        if (staged < 0 && QFileInfo::exists(staging)) staged = clock.elapsed();
        if (switched < 0 && QFileInfo(program + "/kiadas").canonicalFilePath() != before)
            switched = clock.elapsed();
    }
    ASSERT_EQ(whole.exitCode(), 0);
    ASSERT_GE(staged, 0);
    ASSERT_GT(switched, staged);
    EXPECT_EQ(inUse(), "uj");
    // After a finished run only the new release folder is left; the old one is removed.
    EXPECT_EQ(QDir(program + "/kiadasok").entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"zelkor-39031"});

    // Kills from the start of unpacking to a little after the switch.
    std::mt19937 random(26);
    QMap<QString, int> outcomes;
    for (int round = 0; round < 8; ++round) {
        ASSERT_TRUE(fresh());
        // Delays span the unpacking time plus a quarter. For example, staging at 40 ms and
        // switching at 240 ms give delays from 0 to 250 ms after staging appears.
        const int delay = std::uniform_int_distribution<int>(0, int((switched - staged) * 5 / 4))(random);
        QProcess p;
        p.start(test::binDir() + "/zelkor-updater",
                {"--home", home.path(), "--program-dir", program, "--no-restart"});
        ASSERT_TRUE(p.waitForStarted());
        // Waits for unpacking to begin; the loop also ends if the updater finishes first.
        while (!QFileInfo::exists(staging) && !p.waitForFinished(1)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        // Killed only if still running; SIGKILL gives the updater no chance to tidy up.
        if (p.state() == QProcess::Running && p.processId() > 0) ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(10000);
        // The next start.
        EXPECT_TRUE(recoverRelease(program)) << delay;
        const QString state = inUse();
        EXPECT_TRUE(state == "regi" || state == "uj") << state.toStdString() << " after " << delay << " ms";
        EXPECT_EQ(leftovers(program), QStringList()) << delay;
        EXPECT_EQ(
            QDir(program + "/kiadasok").entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1)
            << delay;
        ++outcomes[state];
    }
    // The split between old and new outcomes varies with timing; it is printed for information,
    // not checked.
    std::printf("unpacked and switched in %lld ms; of the kills %d left the old release, %d the new one\n",
                qlonglong(switched - staged), outcomes.value("regi"), outcomes.value("uj"));
}
