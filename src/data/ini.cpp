/*
 * Reads and writes the settings file one key at a time. Every read opens the file again, decodes
 * it with linesOf and scans the lines with isSection and isKey, so each call sees the latest saved
 * text. A write reads the current bytes and lets IniTextWith rebuild the text with the one key
 * set. It then saves the whole text with writeFileSafely as CRLF-terminated UTF-8. IniDefaults
 * fills missing or blank keys through a DefaultsWriter that stops at the first failed save, and
 * can reshape Database/defaultintezet from the Intezet table when a database is open.
 */
#include "data/ini.h"

#include "data/appstate.h"
#include "data/codepage.h"
#include "data/db.h"
#include "data/safefile.h"
#include "data/ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace zk {

namespace {

// Decodes raw file bytes into lines. A UTF-8 byte-order mark is dropped, bytes that are valid
// UTF-8 decode as UTF-8 and anything else as Windows-1250, and a trailing CR is cut from each line
// so CRLF and LF files read alike.
QStringList linesOf(QByteArray raw) {
    if (raw.startsWith("\xEF\xBB\xBF")) raw.remove(0, 3);
    const QString text = isValidUtf8(raw) ? QString::fromUtf8(raw) : fromCp1250(raw);
    QStringList lines = text.split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r')) l.chop(1);
    // A file ending in a newline splits into a final empty string; dropping it keeps each rewrite
    // from adding a blank line.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QStringList readLines() {
    QFile f(iniPath());
    // A missing or unreadable file reads as no lines, so every key looks absent.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return linesOf(f.readAll());
}

// A section header is a trimmed line that starts with '[' and contains ']'. The name is the
// trimmed text between them, and anything after ']' is ignored.
bool isSection(const QString& line, QString* name) {
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(u'[')) return false;
    const int end = t.indexOf(u']');
    if (end < 0) return false;
    if (name) *name = t.mid(1, end - 1).trimmed();
    return true;
}

bool isKey(const QString& line, QString* key, QString* value) {
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';')) return false;
    const int eq = t.indexOf(u'=');
    // Lines without '=' and lines starting with '=' (an empty key) are not keys.
    if (eq <= 0) return false;
    if (key) *key = t.left(eq).trimmed();
    if (value) {
        QString v = t.mid(eq + 1).trimmed();
        // One pair of matching outer quotes is stripped, so 'abc' and "abc" both give abc, while a
        // lone quote character stays.
        if (v.size() >= 2 &&
            ((v.startsWith(u'"') && v.endsWith(u'"')) || (v.startsWith(u'\'') && v.endsWith(u'\''))))
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return true;
}

} // namespace

QString iniPath() {
    return AppState::instance().homePath(QStringLiteral("Zelkor.ini"));
}
bool iniExists() {
    return QFileInfo::exists(iniPath());
}

bool IniHasKey(const QString& section, const QString& key, QString* value) {
    // Every section with a matching name is searched, so with duplicated sections the first
    // matching key in file order wins.
    bool inSection = false;
    for (const QString& line : readLines()) {
        QString name, k, v;
        if (isSection(line, &name)) {
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
        } else if (inSection && isKey(line, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            if (value) *value = v;
            return true;
        }
    }
    return false;
}

QString IniRead(const QString& section, const QString& key) {
    QString v;
    IniHasKey(section, key, &v);
    return v;
}

QString IniRead(const QString& section, const QString& key, const QString& fallback) {
    const QString v = IniRead(section, key).trimmed();
    return v.isEmpty() ? fallback : v;
}

// Anything that is not a whole number above zero, such as 0, -3 or 12a, gives the fallback.
int IniReadPositive(const QString& section, const QString& key, int fallback) {
    bool ok = false;
    const int v = IniRead(section, key).trimmed().toInt(&ok);
    return ok && v > 0 ? v : fallback;
}

QByteArray IniTextWith(const QByteArray& text, const QString& section, const QString& key,
                       const QString& value) {
    QStringList lines = linesOf(text);
    QString clean = value;
    // CR and LF in the value become spaces, so one key always stays on one line.
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    // sectionStart ends as -1 when the section was not found, -2 when an existing key was
    // overwritten, or the header's index when the key must be inserted. lastInSection is the last
    // key line seen in the section.
    int sectionStart = -1, lastInSection = -1;
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString name, k;
        if (isSection(lines[i], &name)) {
            // Only the first matching section is edited: scanning stops at the next header after
            // it.
            if (inSection) break;
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection) sectionStart = lastInSection = i;
            continue;
        }
        if (!inSection) continue;
        // A new key goes after the section's last key: comments that open the next section stay with it.
        if (!isKey(lines[i], &k, nullptr)) continue;
        lastInSection = i;
        if (k.compare(key, Qt::CaseInsensitive) == 0) {
            lines[i] = k + u'=' + clean; // keep the spelling the file already has
            sectionStart = -2;
            break;
        }
    }
    if (sectionStart == -1) {
        // A blank line is put before a new section unless the file already ends with one.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
        lines << u'[' + section + u']' << key + u'=' + clean;
    } else if (sectionStart >= 0) {
        // Example: with lines [A], x=1, ; note, [B] and key y, lastInSection is 1, so y goes in at
        // index 2, before the comment.
        lines.insert(lastInSection + 1, key + u'=' + clean);
    }
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

bool IniWriteChecked(const QString& section, const QString& key, const QString& value, QString* error) {
    QFile current(iniPath());
    // An absent file gives empty text, so the first write creates it with just this section and
    // key.
    const QByteArray text = IniTextWith(current.open(QIODevice::ReadOnly) ? current.readAll() : QByteArray(),
                                        section, key, value);
    // The settings hold the database key: only the owner may read them, from the first byte on.
    QString reason;
    if (writeFileSafely(iniPath(), text, &reason)) return true;
    if (error)
        *error = QStringLiteral("A beállítások nem menthetők: %1\n%2")
                     .arg(QDir::toNativeSeparators(iniPath()), reason.section(u'\n', 1));
    return false;
}

bool IniWrite(const QString& section, const QString& key, const QString& value) {
    QString error;
    if (IniWriteChecked(section, key, value, &error)) return true;
    MyMessage(error, mkError, mbOk, QStringLiteral("Hiba a beállítások mentésekor"));
    return false;
}

namespace {
// Quiet writes; the first failure is kept for one message.
struct DefaultsWriter {
    QString error;
    bool write(const QString& section, const QString& key, const QString& value) {
        // Once error holds a message, every later write and ifBlank does nothing, so only the
        // first failure is kept and IniDefaults reports it once.
        return error.isEmpty() && IniWriteChecked(section, key, value, &error);
    }
    void ifBlank(const QString& section, const QString& key, const QString& value) {
        if (error.isEmpty() && IniRead(section, key).trimmed().isEmpty()) write(section, key, value);
    }
};
} // namespace

QString DefaultDatabasePath() {
    return AppState::instance().homePath(QStringLiteral("Data/fogadat.dat"));
}

bool IniDefaults(Database* db) {
    DefaultsWriter w;
    const auto defaultIfBlank = [&w](const QString& s, const QString& k, const QString& v) {
        w.ifBlank(s, k, v);
    };
    defaultIfBlank(QStringLiteral("intezet"), QStringLiteral("intnev"), QString());
    defaultIfBlank(QStringLiteral("intezet"), QStringLiteral("intkod"), QString());
    defaultIfBlank(QStringLiteral("intezet"), QStringLiteral("QEBkod"), QString());
    defaultIfBlank(QStringLiteral("Database"), QStringLiteral("path"), DefaultDatabasePath());
    defaultIfBlank(QStringLiteral("Database"), QStringLiteral("sharing"), QStringLiteral("3"));
    defaultIfBlank(QStringLiteral("Database"), QStringLiteral("defaultuser"), QString());
    defaultIfBlank(QStringLiteral("Database"), QStringLiteral("defaultorvos"), QString());
    defaultIfBlank(QStringLiteral("Database"), QStringLiteral("defaultrendelo"), QString());

    // A missing defaultintezet is created empty. A value of four or more characters is looked up
    // by its whole text as kod and, when found, rewritten as kod followed by talve_u, e.g. kod
    // 1234 with talve_u 5 gives 12345; no match leaves it as it is.
    const QString inst = IniRead(QStringLiteral("Database"), QStringLiteral("defaultintezet")).trimmed();
    if (inst.isEmpty()) {
        w.write(QStringLiteral("Database"), QStringLiteral("defaultintezet"), QString());
    } else if (inst.size() >= 4 && db && db->isOpen()) {
        try {
            const Query q = db->select(QStringLiteral("SELECT kod, talve_u FROM Intezet WHERE kod = :kod"),
                                       {{"kod", inst}});
            if (!q.isEmpty())
                w.write(QStringLiteral("Database"), QStringLiteral("defaultintezet"),
                        q.text(0, QStringLiteral("kod")) + q.text(0, QStringLiteral("talve_u")));
        } catch (const DbError&) {
            // An older file without the table: the key stays as it is.
        }
    }

    defaultIfBlank(QStringLiteral("Database"), QStringLiteral("lastsave"), dottedDate(Clock::today()));
    defaultIfBlank(QStringLiteral("Egyeb"), QStringLiteral("balmargo"), QStringLiteral("0"));
    defaultIfBlank(QStringLiteral("Egyeb"), QStringLiteral("TalveAlert"), QStringLiteral("I"));
    defaultIfBlank(QStringLiteral("Egyeb"), QStringLiteral("BNOFind"), QStringLiteral("N"));
    defaultIfBlank(QStringLiteral("Elsznyil"), QStringLiteral("format"), QStringLiteral("1"));
    defaultIfBlank(QStringLiteral("Ftpont"), QStringLiteral("automatic"), QStringLiteral("1"));
    defaultIfBlank(QStringLiteral("Egyeb"), QStringLiteral("TALVE_hl"), QStringLiteral("I"));
    defaultIfBlank(QStringLiteral("Database"), QStringLiteral("DUNO_path"),
                   QStringLiteral("c:\\program files\\duno\\adatok\\duno.mdb"));
    defaultIfBlank(QStringLiteral("Egyeb"), QStringLiteral("DUNO_export"), QStringLiteral("0"));
    defaultIfBlank(QStringLiteral("Egyeb"), QStringLiteral("Pcopies"), QStringLiteral("1"));
    defaultIfBlank(QStringLiteral("Egyeb"), QStringLiteral("porvalix_export"), QStringLiteral("0"));
    if (w.error.isEmpty()) return true;
    MyMessage(w.error, mkError, mbOk, QStringLiteral("Hiba a beállítások mentésekor"));
    return false;
}

bool SaveDatabasePath(const QString& path) {
    // A blank path, or one that is not an existing regular file, returns false without writing or
    // showing a message.
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile()) return false;
    return IniWrite(QStringLiteral("Database"), QStringLiteral("path"), path);
}

} // namespace zk
