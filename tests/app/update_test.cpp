// The update check against a local HTTPS server with a throwaway CA, the library check, starting
// or fetching the updater, and the updater itself replacing program files from a signed release.
#include "app/update.h"
#include "data/appstate.h"
#include "data/ini.h"
#include "testhome.h"
#include "testpki.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>
#include <thread>

using namespace zk;

namespace {

// Serves the files of a folder over HTTPS on 127.0.0.1.
class FileServer {
  public:
    FileServer() : m_pki(fake::Pki::make(m_dir.path().toStdString(), "frissites", "IP:127.0.0.1")) {
        QDir().mkpath(root());
        m_server = std::make_unique<httplib::SSLServer>(m_pki.cert_file.c_str(), m_pki.key_file.c_str());
        m_server->set_mount_point("/zelkor", root().toStdString());
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        while (!m_server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FileServer() {
        m_server->stop();
        m_thread.join();
    }
    QString root() const { return m_dir.filePath("www"); }
    QString url() const { return QString("https://127.0.0.1:%1/zelkor/").arg(m_port); }
    QString ca() const { return QString::fromStdString(m_pki.ca_file); }
    void put(const QString& name, const QByteArray& data) const {
        QFile f(root() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // The settings of the current home point here.
    void configure(const QString& publicKey = {}) const {
        IniWrite("Frissites", "url", url());
        IniWrite("Frissites", "cabundle", ca());
        if (!publicKey.isEmpty()) IniWrite("Frissites", "pubkey", publicKey);
    }

  private:
    QTemporaryDir m_dir;
    fake::Pki m_pki;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;
};

struct Signer {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    Signer() {
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(pk, sk);
    }
    static QString base64(const unsigned char* bin, size_t len) {
        QByteArray out(int(sodium_base64_encoded_len(len, sodium_base64_VARIANT_ORIGINAL)), '\0');
        sodium_bin2base64(out.data(), size_t(out.size()), bin, len, sodium_base64_VARIANT_ORIGINAL);
        return QString::fromLatin1(out.constData());
    }
    QString publicKey() const { return base64(pk, sizeof pk); }
    QByteArray sign(const QByteArray& data) const {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.constData()),
                             static_cast<unsigned long long>(data.size()), sk);
        return base64(sig, sizeof sig).toLatin1() + "\n";
    }
};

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
        server.put("ZKversion.txt", QByteArray(c.line) + "\r\nzelkor-39031.tar.gz\r\n");
        const PeriodicCheck r = periodicUpdateCheck(c.firstRun);
        EXPECT_TRUE(r.downloaded);
        EXPECT_EQ(r.newer, c.newer);
        EXPECT_EQ(r.outdated, c.outdated);
        if (QByteArray(c.line).endsWith("39031")) {
            EXPECT_EQ(r.alert, "Figyelem! A Zelkor újabb verziója :v3.9 build: 031 letölthető!");
        }
        EXPECT_EQ(test::readBytes(home.file("ZKversion.txt")),
                  QByteArray(c.line) + "\r\nzelkor-39031.tar.gz\r\n");
        if (!c.menuAnswer) continue;
        ui::script().shown.clear();
        ui::script().messageAnswers << mrNo;
        updateCheckFromMenu({});
        ASSERT_EQ(ui::script().shown.size(), 1);
        EXPECT_EQ(ui::script().shown[0].text, QString::fromUtf8(c.menuAnswer));
    }
    // A server whose certificate the settings do not trust is no server at all.
    IniWrite("Frissites", "cabundle", "");
    ui::script().shown.clear();
    EXPECT_FALSE(periodicUpdateCheck(true).downloaded);
    updateCheckFromMenu({});
    EXPECT_EQ(texts(), QStringList{"Nem sikerült kapcsolódni a 127.0.0.1 weboldalhoz!"});
    // Plain http is refused as well.
    IniWrite("Frissites", "cabundle", server.ca());
    IniWrite("Frissites", "url", server.url().replace("https:", "http:"));
    EXPECT_FALSE(periodicUpdateCheck(true).downloaded);
}

TEST(UpdateCheck, RequiredLibraries) {
    QTemporaryDir dir;
    const QString dorvat = dir.filePath("libdorvat.so.5");
    EXPECT_FALSE(LibrariesPresent(dir.path())); // missing
    ASSERT_TRUE(test::writeBytes(dorvat, "x"));
    QFile f(dorvat);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        f.setFileTime(QDateTime(QDate(2011, 4, 27), QTime(23, 0)), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_FALSE(LibrariesPresent(dir.path()));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2011, 4, 28), QTime(0, 5)), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_TRUE(LibrariesPresent(dir.path()));
    EXPECT_FALSE(LibrariesPresent(dir.path(), requiredLibraries() << "libnincsilyen.so.9"));
}

TEST(UpdateCheck, StartingOrFetchingTheUpdater) {
    test::TestHome home(false);
    FileServer server;
    Signer signer;
    server.configure(signer.publicKey());
    QStringList started;
    int exits = 0;
    setUpdaterStarter([&](const QString& path) {
        started << path;
        return true;
    });
    const auto exitProgram = [&] { ++exits; };
    const QString updater = home.file("zelkor-updater");
    ASSERT_TRUE(test::writeBytes(updater, "\x7f"
                                          "ELF ... ZELKOR_FILE_VERSION=1.1.0.2; ..."));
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
    server.put("zelkor-updater.sig", signer.sign("valami más"));
    ui::script().shown.clear();
    ui::script().messageAnswers << mrOk << mrYes;
    EXPECT_FALSE(StartUpdater("1.1.0.1", exitProgram));
    EXPECT_EQ(texts().value(0), "Nem található a program-frissítő modul! (zelkor-updater)");
    EXPECT_EQ(texts().value(2), "A letöltött program-frissítő modul nem indítható: Az aláírás nem érvényes.");
    EXPECT_FALSE(QFile::exists(updater));
    EXPECT_EQ(started.size(), 1);
    // Signed as published: saved, announced and started after the program has ended.
    server.put("zelkor-updater.sig", signer.sign(program));
    ui::script().shown.clear();
    ui::script().messageAnswers << mrOk << mrYes << mrOk;
    EXPECT_TRUE(StartUpdater("1.1.0.1", exitProgram));
    EXPECT_EQ(texts().value(2),
              "A program-frissítő modul (zelkor-updater) sikeresen letöltve! A Zelkor frissítése "
              "következik!");
    EXPECT_EQ(test::readBytes(updater), program);
    EXPECT_TRUE(QFileInfo(updater).isExecutable());
    EXPECT_EQ(started.last(), updater);
    EXPECT_EQ(exits, 2);
    // The server cannot be reached.
    IniWrite("Frissites", "url", "https://127.0.0.1:1/zelkor/");
    QFile::remove(updater);
    ui::script().shown.clear();
    ui::script().messageAnswers << mrOk << mrYes;
    EXPECT_FALSE(StartUpdater("1.1.0.1", exitProgram));
    EXPECT_EQ(texts().value(2), "Nem sikerült kapcsolódni a 127.0.0.1 weboldalhoz!");
    setUpdaterStarter({});
}

TEST(Updater, ReplacesProgramFilesOnlyFromASignedRelease) {
    test::TestHome home(false);
    FileServer server;
    Signer signer;
    server.configure(signer.publicKey());
    // The program directory: an old library, a program that notes its restart, a file the release keeps.
    QTemporaryDir program;
    ASSERT_TRUE(test::writeBytes(program.filePath("libdorvat.so.5"), "regi"));
    ASSERT_TRUE(test::writeBytes(program.filePath("sajat.txt"), "marad"));
    ASSERT_TRUE(test::writeBytes(
        program.filePath("zelkor"),
        QString("#!/bin/sh\necho \"$ZELKOR_HOME\" > '%1/ujraindult'\n").arg(program.path()).toUtf8()));
    QFile::setPermissions(program.filePath("zelkor"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QTemporaryDir release;
    ASSERT_TRUE(test::writeBytes(release.filePath("libdorvat.so.5"), "uj"));
    ASSERT_TRUE(test::writeBytes(release.filePath("Help/uj.html"), "<p>uj</p>"));
    QProcess tar;
    tar.start("tar",
              {"-czf", release.filePath("kiadas.tar.gz"), "-C", release.path(), "libdorvat.so.5", "Help"});
    ASSERT_TRUE(tar.waitForFinished(30000));
    const QByteArray archive = test::readBytes(release.filePath("kiadas.tar.gz"));
    server.put("ZKversion.txt", "ZKV:39031\nzelkor-39031.tar.gz\n");
    server.put("zelkor-39031.tar.gz", archive);

    auto run = [&] {
        QProcess p;
        p.start(test::binDir() + "/zelkor-updater", {"--home", home.path(), "--program-dir", program.path()});
        p.waitForFinished(60000);
        return p.exitCode();
    };
    auto waitFor = [](const QString& path) {
        for (int i = 0; i < 200 && !QFile::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return QFile::exists(path);
    };
    // A signature by another key: nothing changes, the old program starts again.
    Signer other;
    server.put("zelkor-39031.tar.gz.sig", other.sign(archive));
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(test::readBytes(program.filePath("libdorvat.so.5")), "regi");
    EXPECT_FALSE(QFile::exists(program.filePath("Help/uj.html")));
    EXPECT_TRUE(waitFor(program.filePath("ujraindult")));
    EXPECT_TRUE(test::readBytes(home.file("frissites.log")).contains("nem fogadható el"));
    QFile::remove(program.filePath("ujraindult"));
    // Signed by the release key: replaced, new files added, the rest kept, restarted in this home.
    server.put("zelkor-39031.tar.gz.sig", signer.sign(archive));
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(test::readBytes(program.filePath("libdorvat.so.5")), "uj");
    EXPECT_EQ(test::readBytes(program.filePath("Help/uj.html")), "<p>uj</p>");
    EXPECT_EQ(test::readBytes(program.filePath("sajat.txt")), "marad");
    ASSERT_TRUE(waitFor(program.filePath("ujraindult")));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(test::readBytes(program.filePath("ujraindult")).trimmed(), home.path().toUtf8());
    EXPECT_TRUE(QDir(program.path())
                    .entryList({".frissites-*", "*.regi"}, QDir::AllEntries | QDir::Hidden)
                    .isEmpty());
}
