// The table of service settings: values checked before they are stored, a new home's commented
// settings file that later writes keep tidy, and the documentation naming every setting.
#include "data/ini.h"
#include "data/services.h"
#include "testhome.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace zk;
using services::Kind;

// check returns an empty string for an accepted value and otherwise the message. Only kind is set
// on each Setting, so these cases exercise the rules per kind: the https scheme in any case, an
// empty value for the default, no user part, a readable CA file, seconds from 1 to 600 and ports
// from 1 to 65535.
TEST(Services, ValuesAreCheckedBeforeTheyAreStored) {
    test::TestHome home(false);
    const QString ca = home.file("ca.pem");
    ASSERT_TRUE(test::writeBytes(ca, "-----BEGIN CERTIFICATE-----\n"));
    const struct {
        Kind kind;
        QString value;
        QString why; // empty: accepted
    } cases[] = {
        {Kind::Https, "https://ejelentes.example:8443", ""},
        {Kind::Https, "HTTPS://Ejelentes.example/path", ""},
        {Kind::Https, "", ""}, // the default
        {Kind::Https, "http://ejelentes.example", "Csak https:// kezdetű cím adható meg."},
        {Kind::Https, "ftp://ejelentes.example", "Csak https:// kezdetű cím adható meg."},
        {Kind::Https, "ejelentes.example", "Csak https:// kezdetű cím adható meg."},
        {Kind::Https, "https://user:pw@ejelentes.example",
         "A cím nem tartalmazhat felhasználónevet, szóközt vagy #-részt."},
        {Kind::Namespace, "urn:qeb:ejelentes:types", ""},
        {Kind::Namespace, "urn:a\"b", "A névtér nem tartalmazhat szóközt, idézőjelet, <, > vagy & jelet."},
        {Kind::Host, "pop.example.hu", ""},
        {Kind::Host, "pop.example.hu/x", "Csak a kiszolgáló neve adható meg (betűk, számok, pont, kötőjel)."},
        {Kind::Host, "user@pop.example.hu",
         "Csak a kiszolgáló neve adható meg (betűk, számok, pont, kötőjel)."},
        {Kind::Email, "noreply@qeb.example", ""},
        {Kind::Email, "noreply", "Érvénytelen e-mail cím."},
        {Kind::CaFile, ca, ""},
        {Kind::CaFile, home.file("nincs.pem"), "A CA-fájl nem olvasható: " + home.file("nincs.pem")},
        {Kind::Seconds, "600", ""},
        {Kind::Seconds, "0", "Egész szám kell 1 és 600 között."},
        {Kind::Seconds, "5x", "Egész szám kell 1 és 600 között."},
        {Kind::Port, "65536", "Egész szám kell 1 és 65535 között."},
    };
    for (const auto& c : cases) {
        services::Setting s;
        s.kind = c.kind;
        EXPECT_EQ(services::check(s, c.value), c.why) << c.value.toStdString();
    }
}

// A new home's settings file starts with the Ejelentes section. Each key follows a comment that
// gives its default, and lines end in CRLF. Every catalogued key is present with an empty value,
// and serviceSetting then returns the program's default.
TEST(Services, ANewHomesSettingsCarryTheCommentedSectionsAndWritesKeepThemTidy) {
    test::TestHome home(false);
    const QString text = QString::fromUtf8(test::readBytes(iniPath()));
    EXPECT_TRUE(text.startsWith("[Ejelentes]\r\n; url: az e-jelentés szolgáltatás címe (séma és gép, útvonal "
                                "nélkül) (alapérték: https://ejelentes.qeb.hu)\r\nurl=\r\n"))
        << text.left(300).toStdString();
    for (const services::Group& g : services::catalogue())
        for (const services::Setting& s : g.settings) {
            QString value;
            EXPECT_TRUE(IniHasKey(s.section, s.key, &value)) << s.key.toStdString();
            EXPECT_EQ(value, ""); // empty: the default stays the program's
            EXPECT_EQ(services::serviceSetting(s.section, s.key), s.defaultValue);
        }
    EXPECT_EQ(IniRead("Database", "sharing"), "3"); // the other defaults as before

    // A value replaces its key under its comment; a new key goes after the section's last key,
    // not after the comment that opens the next section.
    ASSERT_TRUE(IniWrite("Ejelentes", "url", "https://ejelentes.example"));
    // The value lands on the key's own line under its comment. serviceSetting finds it whatever
    // the case of the section and key names.
    QString after = QString::fromUtf8(test::readBytes(iniPath()));
    EXPECT_TRUE(after.contains("(alapérték: https://ejelentes.qeb.hu)\r\nurl=https://ejelentes.example\r\n"));
    EXPECT_EQ(services::serviceSetting("ejelentes", "URL"), "https://ejelentes.example");
    QByteArray raw = test::readBytes(iniPath());
    // A comment line is inserted before [TALVE]. The new key proba must then go right after
    // stall_timeout, the last key of its section, and stay above the blank line and that comment.
    raw.replace("\r\n[TALVE]", "\r\n; jogviszony\r\n[TALVE]");
    ASSERT_TRUE(test::writeBytes(iniPath(), raw));
    ASSERT_TRUE(IniWrite("Ejelentes", "proba", "1"));
    after = QString::fromUtf8(test::readBytes(iniPath()));
    EXPECT_TRUE(after.contains("stall_timeout=\r\nproba=1\r\n\r\n; jogviszony\r\n[TALVE]"))
        << after.toStdString();
}

// The README row uses backticks and "(none)" for an empty default. The help page row adds the
// meaning and uses "(nincs)" instead. Any catalogue setting missing from either document fails the
// test.
TEST(Services, TheReadmeAndTheHelpPageNameEverySetting) {
    const QString readme = QString::fromUtf8(test::readBytes(QStringLiteral(ZELKOR_SOURCE_DIR "/README.md")));
    const QString help = QString::fromUtf8(
        test::readBytes(QStringLiteral(ZELKOR_SOURCE_DIR "/data/home/Help/szolgaltatasok.html")));
    ASSERT_FALSE(readme.isEmpty());
    ASSERT_FALSE(help.isEmpty());
    for (const services::Group& g : services::catalogue())
        for (const services::Setting& s : g.settings) {
            const QString def =
                s.defaultValue.isEmpty() ? QStringLiteral("(none)") : "`" + s.defaultValue + "`";
            EXPECT_TRUE(readme.contains(QStringLiteral("| `%1` | `%2` | %3 |").arg(s.section, s.key, def)))
                << s.section.toStdString() << "/" << s.key.toStdString();
            const QString hdef = s.defaultValue.isEmpty() ? QStringLiteral("(nincs)") : s.defaultValue;
            EXPECT_TRUE(help.contains(QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>")
                                          .arg(s.section, s.key, hdef, s.meaning)))
                << s.section.toStdString() << "/" << s.key.toStdString();
        }
}
