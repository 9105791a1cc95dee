#include "app/crashlog.h"
#include "app/login_core.h"
#include "app/startup_core.h"
#include "data/home.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/users.h"
#include "fixtures.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace zk;

TEST(Startup, InstallationWarningFollowsTheVersionAndDirectoryRule) {
    struct Case {
        const char* dir;
        const char* os;
        bool warned;
    } cases[] = {
        {"C:\\Program Files\\ZelKor\\", "6.1", true},
        {"c:\\program files\\zelkor\\", "10.0", false}, // "10.0" < "5.1" as text
        {"C:\\Program Files\\ZelKor\\", "5.1", false},
        {"C:\\ZelKor\\", "6.1", false},
        {"/opt/PROGRAM_FILES/zelkor/", "6.2", true},
    };
    for (const Case& c : cases) {
        const QString w = installationWarning(c.dir, c.os);
        EXPECT_EQ(!w.isEmpty(), c.warned) << c.dir << " " << c.os;
        if (c.warned) {
            EXPECT_EQ(
                w,
                "Figyelem! Windows 7, 8 és Vista operációs rendszeren a program rendellenesen működik a: " +
                    QString(c.dir).toUpper() + " könyvtárban! ");
        }
    }
    EXPECT_TRUE(databaseLocationWarning("C:\\Program Files\\Z\\Data\\fogadat.dat", "6.1")
                    .endsWith(" könyvtárban lévő adatbázis rendellenes működést eredményezhet! "));
}

TEST(Startup, ArchiveRemindersAfterOneAndTwoMonths) {
    const QDateTime now(QDate(2026, 12, 13), QTime(10, 0));
    EXPECT_TRUE(archiveReminders("2026.12.01.", now).isEmpty());
    const QStringList forty = archiveReminders("2026.11.03.", now);
    ASSERT_EQ(forty.size(), 1);
    EXPECT_EQ(forty[0], "Figyelem! Az utolsó adatbázis archiválás ideje : 2026.11.03.");
    EXPECT_FALSE(archiveOverdue("2026.11.03.", now));
    EXPECT_EQ(archiveReminders("2026.10.04.", now).size(), 2);
    EXPECT_TRUE(archiveOverdue("2026.10.04.", now));
    EXPECT_TRUE(archiveReminders("", now).isEmpty());
    EXPECT_TRUE(archiveReminders("hibás", now).isEmpty());
}

TEST(Login, ListPasswordsAndTheServicePassword) {
    test::TestHome home;
    Database& db = home.db();
    db.exec("INSERT INTO User (user, pass, torolve) VALUES ('dr', 'Titok', 0), ('regi', 'x', 1)");
    EXPECT_EQ(loginUsers(db, "2026.12.01.", Clock::now()), (QStringList{"admin", "dr"}));
    EXPECT_EQ(loginUsers(db, "2026.10.01.", Clock::now()), (QStringList{"admin"}));

    EXPECT_FALSE(checkLogin(db, "dr", "titok", false).ok); // exact, case-sensitive
    const LoginResult caps = checkLogin(db, "dr", "titok", true);
    EXPECT_EQ(caps.message, "Hibás felhasználó név vagy jelszó! Figyelem: A CAPS-LOCK be van kapcsolva!");
    EXPECT_EQ(caps.caption, "Hibás bejelentkezés!");
    EXPECT_EQ(checkLogin(db, "nincs", "x", false).message, "Hibás felhasználó név vagy jelszó!");

    // The legacy plain password logs in once and is stored hashed from then on.
    EXPECT_TRUE(checkLogin(db, "dr", "Titok", false).ok);
    const QString stored = db.scalar("SELECT pass FROM User WHERE user='dr'").toString();
    EXPECT_TRUE(isPasswordHash(stored));
    EXPECT_TRUE(checkLogin(db, "dr", "Titok", false).ok);

    EXPECT_FALSE(checkLogin(db, "regi", "x", false).ok); // deleted users cannot log in
}

TEST(Login, ServicePasswordIsASettingThatCanBeSwitchedOff) {
    test::TestHome home;
    setUserPassword(home.db(), "admin", "sajat");
    const auto iniBytes = [] {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    struct Case {
        bool present;
        QString setting;
        const char* typed;
        bool logsIn;
    };
    const Case cases[] = {
        {false, "", "qjz", true}, // without the setting, the program's fixed value
        {false, "", "", false},          {true, "", "qjz", false}, // an empty setting switches it off
        {true, "", "", false},           {true, "szerviz", "szerviz", true}, // a plain value typed in by hand
        {true, "szerviz", "qjz", false}, {true, hashPassword("szerviz"), "szerviz", true},
    };
    for (const Case& c : cases) {
        QFile::remove(iniPath());
        QFile::remove(home.file("bejelentkezes.dat")); // each case on its own, without a wait
        IniDefaults();
        if (c.present) IniWrite("Egyeb", "servicepw", c.setting);
        const QByteArray before = iniBytes();
        const LoginResult r = checkLogin(home.db(), "admin", c.typed, false);
        EXPECT_EQ(r.ok, c.logsIn) << c.typed << " / " << c.setting.toStdString();
        EXPECT_EQ(r.serviceLogin, c.logsIn);
        EXPECT_EQ(iniBytes(), before) << "a login check writes nothing";
    }
}

// Wrong passwords make the next try wait longer and longer, up to five minutes and never more; the
// count is kept in a private file of the home, so a new start of the program sees it.
TEST(Login, WrongPasswordsDelayTheNextTryAcrossRestarts) {
    test::TestHome home;
    setUserPassword(home.db(), "admin", "sajat");
    EXPECT_EQ(loginDelayAfter(2), 0);
    EXPECT_EQ(loginDelayAfter(3), 1);
    EXPECT_EQ(loginDelayAfter(6), 8);
    EXPECT_EQ(loginDelayAfter(40), 300);
    QDateTime t(QDate(2026, 12, 13), QTime(9, 0));
    Clock::setFixed(t);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(checkLogin(home.db(), "admin", "rossz", false).ok);
    EXPECT_EQ(loginWaitSeconds("admin", t), 1);
    EXPECT_EQ(loginWaitSeconds("dr", t), 0); // another name does not wait
    // While the wait runs even the right password is not checked.
    const LoginResult early = checkLogin(home.db(), "admin", "sajat", false);
    EXPECT_FALSE(early.ok);
    EXPECT_EQ(early.message, "Túl sok hibás bejelentkezési kísérlet! Próbálja újra 1 másodperc múlva.");
    // Many more wrong tries, each after its wait: the wait stops growing at five minutes.
    for (int i = 3; i < 20; ++i) {
        t = t.addSecs(loginDelayAfter(i));
        Clock::setFixed(t);
        EXPECT_FALSE(checkLogin(home.db(), "admin", "rossz", false).ok);
    }
    EXPECT_EQ(loginWaitSeconds("admin", t), 300);
    EXPECT_EQ(QFileInfo(home.file("bejelentkezes.dat")).permissions() & 0x0077, 0); // owner only
    // A clock set back does not lengthen the wait.
    EXPECT_EQ(loginWaitSeconds("admin", t.addDays(-3)), 300);

    // The count lives in the file alone (read at every try, nothing kept in the process): what a
    // new start of the program reads. Put aside, the wait is gone; put back, it is there again.
    const QByteArray kept = test::readBytes(home.file("bejelentkezes.dat"));
    QFile::remove(home.file("bejelentkezes.dat"));
    EXPECT_EQ(loginWaitSeconds("admin", t), 0);
    ASSERT_TRUE(test::writeBytes(home.file("bejelentkezes.dat"), kept));
    EXPECT_EQ(loginWaitSeconds("admin", t.addSecs(299)), 1);
    // The administrator gets in after the wait, and a good login clears the count.
    Clock::setFixed(t.addSecs(300));
    EXPECT_TRUE(checkLogin(home.db(), "admin", "sajat", false).ok);
    EXPECT_EQ(loginWaitSeconds("admin", t.addSecs(300)), 0);
    Clock::reset();
}

// zelkorctl sets no empty password, nor one of spaces, and adds no user without one.
TEST(Login, ZelkorctlRefusesAnEmptyPassword) {
    test::TestHome home(false);
    const auto run = [&](const QStringList& args, const QByteArray& input) {
        QProcess p;
        p.start(test::binDir() + "/zelkorctl", QStringList{"--home", home.path()} + args);
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    };
    for (const QByteArray& empty : {QByteArray("\n"), QByteArray(""), QByteArray("   \n")}) {
        auto [code, err] = run({"passwd", "admin"}, empty);
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(err.contains("Kötezően kitöltendő mező : Jelszó")) << err.toStdString();
        std::tie(code, err) = run({"user", "add", "dr"}, empty);
        EXPECT_EQ(code, 1);
    }
    EXPECT_EQ(run({"passwd", "admin"}, "Jelszo-1\n").first, 0);
    home.reopen(Database::Mode::Shared);
    EXPECT_TRUE(checkLogin(home.db(), "admin", "Jelszo-1", false).ok);
    EXPECT_FALSE(checkLogin(home.db(), "dr", "", false).ok);
}

// A password typed at a terminal is not echoed: zelkorctl runs on a pseudo-terminal, the password is
// typed once echo is off, and nothing the terminal shows contains it.
TEST(Login, ZelkorctlDoesNotEchoAPasswordTypedAtATerminal) {
    test::TestHome home(false);
    const QByteArray program = QFile::encodeName(test::binDir() + "/zelkorctl");
    const QByteArray homeDir = QFile::encodeName(home.path());
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(program.constData(), "zelkorctl", "--home", homeDir.constData(), "passwd", "admin", nullptr);
        _exit(127);
    }
    // The terminal's settings are shared by both ends: wait until the program has switched echo off.
    termios t{};
    for (int i = 0; i < 600 && tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO); ++i)
        usleep(50000);
    ASSERT_FALSE(t.c_lflag & ECHO);
    const QByteArray typed = "Gepelt-Jelszo-7\n";
    ASSERT_EQ(write(master, typed.constData(), size_t(typed.size())), typed.size());
    QByteArray shown;
    char buf[256];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
        shown.append(buf, n);
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Jelszó: ")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("Gepelt-Jelszo-7")) << shown.toStdString();
    home.reopen(Database::Mode::Shared);
    EXPECT_TRUE(checkLogin(home.db(), "admin", "Gepelt-Jelszo-7", false).ok);
}

TEST(CrashLog, EntriesAreNumberedAndSecretsMasked) {
    test::TestHome home(false);
    AppState::instance().loginPassword = "NagyonTitkos";
    EXPECT_EQ(appendCrashLog("első hiba"), 1);
    EXPECT_EQ(appendCrashLog("jelszó: NagyonTitkos, pass=abc123"), 2);
    QFile f(crashLogPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(log.contains("#1 2026.12.13. 10:00:00\nelső hiba"));
    EXPECT_TRUE(log.contains("#2 "));
    EXPECT_FALSE(log.contains("NagyonTitkos"));
    EXPECT_FALSE(log.contains("abc123"));
    EXPECT_FALSE(log.contains(DatabasePassword()));
}

TEST(Home, OnlyItsOwnerCanReadTheHomeAndItsData) {
    test::TestHome home; // the database open: its lock file exists
    appendCrashLog("hiba");
    IniWrite("Egyeb", "balmargo", "1");
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QStringList dirs{"", "Data", "Jelentesek", "Mentesek"};
    const QStringList files{"Zelkor.ini", "zkerrlog.LOG", "Data/fogadat.dat", "Data/fogadat.dat.lck"};
    const auto check = [&](const char* when) {
        for (const QString& d : dirs) {
            const QFileDevice::Permissions p = QFile::permissions(home.file(d));
            EXPECT_EQ(p & others, 0) << when << " " << d.toStdString();
            EXPECT_TRUE(p & QFileDevice::ExeOwner) << when << " " << d.toStdString();
        }
        for (const QString& f : files) {
            ASSERT_TRUE(QFileInfo::exists(home.file(f))) << f.toStdString();
            EXPECT_EQ(QFile::permissions(home.file(f)) & others, 0) << when << " " << f.toStdString();
        }
    };
    check("new home");
    // A home laid out by an older version, readable by everybody, is closed at the next start.
    for (const QString& d : dirs)
        QFile::setPermissions(home.file(d), QFile::permissions(home.file(d)) | others);
    for (const QString& f : files)
        QFile::setPermissions(home.file(f), QFile::permissions(home.file(f)) | others);
    QString err;
    ASSERT_TRUE(layoutHome(home.path(), templateDir(test::binDir()), &err)) << err.toStdString();
    check("older home");
}
