/*
 * Joins ticked performance report files into one file in a chosen folder and builds that file's
 * accompanying list. mergeReportFiles first checks every listed file: name clash in the target,
 * existence, institution code, month digits, and a known procedure code in the first record. It
 * then needs at least two ticked files. It copies each ticked file in blocks of whole records
 * through a SafeFile that is committed only at the end. From the same bytes it sums services,
 * distinct log numbers and points per surgery and payment category, and finds the smallest and
 * largest month, which are then sorted, named from Rendelo and laid out by mergeListLines.
 */
#include "reporting/reportmerge.h"

#include "data/appstate.h"
#include "data/codepage.h"
#include "data/safefile.h"
#include "data/ui.h"
#include "reporting/reportfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

namespace zk::report {

namespace {

const QString kCaption = QStringLiteral("Hiba a file név megadásakor");

// Shows text as an error and returns false, so a check can end with return refuse(...).
bool refuse(const QString& text) {
    MyMessage(text, mkError, mbOk, kCaption);
    return false;
}

QString nativeJoin(const QString& folder, const QString& name) {
    return QDir::toNativeSeparators(folder) + QDir::separator() + name;
}

// True when no listed file's name is present in folder. The first clash is shown with its full
// native path and ends the check.
bool nameExistsIn(const QStringList& listed, const QString& folder) {
    for (const QString& p : listed) {
        const QString name = QFileInfo(p).fileName();
        if (QFileInfo::exists(QDir(folder).filePath(name)))
            return refuse(QStringLiteral("A megadott könyvtárban a file már létezik!: ") +
                          nativeJoin(folder, name));
    }
    return true;
}

// Field of a record: bytes [offset, offset + width) as far as the block reaches.
QByteArray field(const QByteArray& block, int offset, int width) {
    // A field starting past the end is empty, and one running past it is cut short: offset 98 and
    // width 5 on a 100-byte block give 2 bytes.
    return offset < block.size() ? block.mid(offset, width) : QByteArray();
}

QString fieldText(const QByteArray& bytes) {
    // Only trailing spaces are dropped; leading ones stay.
    QString s = fromCp1250(bytes);
    while (!s.isEmpty() && s.back() == u' ')
        s.chop(1);
    return s;
}

// A field of at most seven bytes as one number: its bytes and, in the top byte, its length, so that a
// field cut short by the end of the file never equals a whole one.
quint64 packed(const char* p, int n) {
    // Byte i goes to bits 8i to 8i+7 and the length to the top byte: the three bytes 41 42 43
    // (hex) give 0x0300000000434241.
    quint64 v = quint64(n) << 56;
    for (int i = 0; i < n; ++i)
        v |= quint64(uchar(p[i])) << (8 * i);
    return v;
}

// Points of the codes that stand in the code table exactly once, by packed code (a code of more than
// seven bytes never matches a record's five).
QHash<quint64, qint64> uniqueCodePoints(Database& db) {
    QHash<quint64, qint64> points;
    QSet<quint64> repeated;
    // The whole code table is read once, so each record's points come from a hash lookup rather
    // than a query.
    const Query q = db.select(QStringLiteral("SELECT kod, pont FROM fogbeav"));
    for (int i = 0; i < q.size(); ++i) {
        const auto code = toCp1250(q.value(i, 0).toString());
        // Codes that cannot be encoded or exceed seven bytes are skipped, since packed holds at
        // most seven bytes beside the length.
        if (!code || code->size() > 7) continue;
        const quint64 key = packed(code->constData(), int(code->size()));
        // A code seen before is marked and removed after the loop, so a code standing twice earns
        // no points at all.
        if (points.contains(key)) repeated.insert(key);
        // Points are rounded to whole numbers, halves away from zero: 12.5 becomes 13.
        points.insert(key, std::llround(q.value(i, 1).toDouble()));
    }
    for (const quint64 c : repeated)
        points.remove(c);
    return points;
}

// The sums of one surgery and payment category; a log number is its eight bytes, one that the end of
// the file cut short is kept apart.
struct Sums {
    // The surgery and category bytes exactly as they stand in the records, decoded only when the
    // list is built.
    QByteArray szekod, terkat;
    qint64 services = 0, points = 0;
    // The count of distinct numbers here plus those in shortLogNumbers is the row's case count.
    QSet<quint64> logNumbers;
    QSet<QByteArray> shortLogNumbers;
};

// Field of a record of n bytes: [offset, offset + width) as far as the record reaches.
QByteArrayView fieldView(const char* rec, int n, int offset, int width) {
    // Like field but without copying: the view points into the record, is cut at its end, and is
    // empty when offset lies past it.
    return offset < n ? QByteArrayView(rec + offset, qMin(width, n - offset)) : QByteArrayView();
}

// Byte order, as the texts of Latin-1 bytes compare.
int compareBytes(QByteArrayView a, QByteArrayView b) {
    // memcmp compares the common part; when that is equal, the shorter one comes first, so 2023
    // sorts before 202301. memcmp is skipped when one side is empty.
    const int n = int(qMin(a.size(), b.size()));
    const int c = n == 0 ? 0 : memcmp(a.data(), b.data(), size_t(n));
    return c != 0 ? c : int(a.size() > b.size()) - int(a.size() < b.size());
}

} // namespace

bool mergeFileAddable(const QStringList& listed, const QString& path) {
    // The test is on the path text exactly as it was listed.
    if (listed.contains(path))
        return refuse(QStringLiteral("A file már hozzá lett adva az összemásolandóakhoz!"));
    return true;
}

bool mergeTargetAllowed(const QStringList& listed, const QString& folder) {
    return nameExistsIn(listed, folder);
}

QString mergePeriodText(const QString& firstMonth, const QString& lastMonth) {
    // YYYYMM becomes YYYY.MM, so 202301 and 202303 give "2023.01 - 2023.03".
    auto dotted = [](const QString& m) { return m.left(4) + u'.' + m.mid(4, 2); };
    return dotted(firstMonth) + QStringLiteral(" - ") + dotted(lastMonth);
}

QString mergeSnapshotPath(const QString& joinedPath) {
    const QFileInfo fi(joinedPath);
    // The first eight characters of the name are kept and ndr is appended: ABCDEFGHIJK gives
    // ABCDEFGHndr.
    return fi.dir().filePath(fi.fileName().left(8) + QStringLiteral("ndr"));
}

QString mergeListTextPath(const QString& joinedPath) {
    const QFileInfo fi(joinedPath);
    // The first character is dropped and the next twelve follow fkj: X12345678.ABC gives
    // fkj12345678.ABC.
    return fi.dir().filePath(QStringLiteral("fkj") + fi.fileName().mid(1, 12));
}

QStringList mergeListLines(const AccompanyingList& list, const QString& made) {
    QStringList out;
    out << QStringLiteral("Készült: ") + made << QString() << QString() << QString();
    out << QString(14, u' ') + QStringLiteral("Kísérőjegyzék") << QString() << QString();
    out << QStringLiteral(
        "Rendelő kód            Térítési kategória           Esetszám        Szolg. szám        Pontszám");
    out << QString(95, u'=');
    for (const AccompanyingRow& r : list.rows) {
        QString s = r.szekod;
        // padLine is called with the columns 45, 60, 74 and 88 in turn, and each figure is
        // appended after it.
        padLine(s, 45);
        s += r.terkat;
        padLine(s, 60);
        s += QString::number(r.esetszam);
        padLine(s, 74);
        s += QString::number(r.szolgszam);
        padLine(s, 88);
        s += QString::number(qint64(std::llround(r.pontszam)));
        out << s;
    }
    out << QString(95, u'=');
    // The totals stand under the rows' figures, with a blank after a figure that reaches the next.
    QString t = QStringLiteral("Összesen:") + QString(51, u' ') + QString::number(list.totalCases());
    for (const auto& [at, figure] :
         {std::pair{74, QString::number(list.totalServices())},
          std::pair{88, QString::number(qint64(std::llround(list.totalPoints())))}}) {
        padLine(t, at);
        if (t.back() != u' ') t += u' ';
        t += figure;
    }
    out << t;
    return out;
}

MergeOutcome mergeReportFiles(Database& db, const QVector<MergeFile>& files, const QString& targetFolder,
                              const Progress& progress) {
    MergeOutcome out;
    // The target must be an existing folder before any file is looked at.
    if (targetFolder.isEmpty() || !QFileInfo(targetFolder).isDir()) {
        refuse(QStringLiteral("Adja meg a létrehozandó file célkönyvtárát!"));
        return out;
    }
    QStringList listed;
    for (const MergeFile& f : files)
        listed << f.path;
    // Name clashes are checked for every listed file, ticked or not.
    if (!nameExistsIn(listed, targetFolder)) return out;

    qint64 total = 0;
    int ticked = 0;
    try {
        for (const MergeFile& f : files) {
            const QFileInfo fi(f.path);
            if (!fi.isFile()) {
                refuse(QStringLiteral("A file nem található! :") + QDir::toNativeSeparators(f.path));
                return out;
            }
            const QString name = fi.fileName();
            // A name starting with FKJ, in any letter case, is the accompanying list itself and
            // ends the whole check.
            if (name.startsWith(QLatin1String("FKJ"), Qt::CaseInsensitive)) {
                refuse(QStringLiteral("A kísérőjegyzék file-t nem kell hozzáadni az összemásolandóakhoz!"));
                return out;
            }
            // Characters 2-5 of the name are the institution code. Each checked file overwrites
            // the list's institution, so the last listed file's institution remains.
            const QString code = name.mid(1, 4);
            const Query inst = db.select(QStringLiteral("SELECT * from intezet WHERE kod=:kod AND torolve=0"),
                                         {{QStringLiteral("kod"), code}});
            if (inst.isEmpty()) {
                refuse(QStringLiteral("Érvénytelen intézet kód: ") + code);
                return out;
            }
            out.list.institutionName = inst.text(0, QStringLiteral("nev"));
            out.list.institutionCode = inst.text(0, QStringLiteral("kod"));
            const QString mm = name.mid(5, 2);
            // Characters 6-7 must be two digits from 01 to 12, so 13 or 1a refuse the file.
            const bool digits = mm.size() == 2 && mm[0].isDigit() && mm[1].isDigit();
            if (!digits || mm.toInt() < 1 || mm.toInt() > 12) {
                refuse(QStringLiteral("Érvénytelen file-név!"));
                return out;
            }
            // Unticked files pass only the name checks; their contents and sizes are not read.
            if (!f.ticked) continue;
            QFile in(f.path);
            QByteArray first;
            // Only the first record is read, and its code at bytes 98-102 must be in fogbeav.
            if (in.open(QIODevice::ReadOnly)) first = in.read(kPerformanceRecordLength);
            const QString firstCode = fromCp1250(field(first, 98, 5));
            if (db.select(QStringLiteral("SELECT * from fogbeav WHERE kod=:kod"),
                          {{QStringLiteral("kod"), firstCode}})
                    .isEmpty()) {
                refuse(QStringLiteral("Érvénytelen file-struktúra!"));
                return out;
            }
            // The sizes of the ticked files make up the progress total.
            total += fi.size();
            ++ticked;
        }
    } catch (const DbError& e) {
        MyMessage(QStringLiteral("Hiba történt az adatok olvasásakor!\n") + e.text(), mkError, mbOk,
                  QStringLiteral("Adatbázis hiba!"));
        return out;
    }
    if (ticked < 2) {
        refuse(QStringLiteral("Legalább két file szükséges a művelethez!"));
        return out;
    }

    // The joined file takes the last listed file's name, ticked or not, inside the target folder.
    const QString joined = QDir(targetFolder).filePath(QFileInfo(files.last().path).fileName());
    QHash<quint64, qint64> points;
    try {
        points = uniqueCodePoints(db);
    } catch (const DbError& e) {
        MyMessage(QStringLiteral("Hiba történt az adatok olvasásakor!\n") + e.text(), mkError, mbOk,
                  QStringLiteral("Adatbázis hiba!"));
        return out;
    }
    // The joined file is written beside its place and renamed only when complete, so that a
    // failed join never leaves a partial file that could be sent.
    SafeFile target(joined);
    auto writeFailed = [&](const QString& detail) {
        target.discard();
        MyMessage(QStringLiteral(
                      "A jelentés file-ok összemásolása nem sikerült, az egyesített file nem készült el!\n") +
                      detail,
                  mkError, mbOk, QStringLiteral("Hiba a file lemezre írásakor!"));
        return out;
    };
    QString reason;
    if (!target.open(&reason)) return writeFailed(reason);

    // The files are copied in blocks of whole records; the records are summed from the same bytes.
    QByteArray first("99999999"), last("0");
    std::vector<Sums> rows; // by surgery and category, a handful: searched in turn
    Sums* current = nullptr;
    // Returns the sums for a surgery and category. It tries the last one used first, then every
    // row, and adds a row when none matches. current is set again after push_back, which may move
    // the elements.
    auto sumsOf = [&](QByteArrayView szekod, QByteArrayView terkat) -> Sums& {
        auto same = [&](const Sums& s) {
            return compareBytes(s.szekod, szekod) == 0 && compareBytes(s.terkat, terkat) == 0;
        };
        if (current && same(*current)) return *current;
        for (Sums& s : rows)
            if (same(s)) return *(current = &s);
        rows.push_back({szekod.toByteArray(), terkat.toByteArray()});
        return *(current = &rows.back());
    };
    // Each read takes 8192 records, so a block never splits a record of a file that is a whole
    // number of records long.
    constexpr qint64 kBlock = qint64(kPerformanceRecordLength) * 8192;
    qint64 done = 0, reported = 0;
    for (const MergeFile& f : files) {
        if (!f.ticked) continue;
        QFile in(f.path);
        if (!in.open(QIODevice::ReadOnly))
            return writeFailed(QDir::toNativeSeparators(f.path) + u' ' + in.errorString());
        QByteArray buffer;
        for (bool end = false; !end;) {
            const QByteArray chunk = in.read(kBlock);
            if (in.error() != QFileDevice::NoError)
                return writeFailed(QDir::toNativeSeparators(f.path) + u' ' + in.errorString());
            // An empty read marks the end of the file. The bytes left in buffer are then written
            // even when shorter than a record.
            end = chunk.isEmpty();
            buffer += chunk;
            // Whole records now; at the end of the file the short one too.
            const qint64 usable =
                end ? buffer.size() : buffer.size() - buffer.size() % kPerformanceRecordLength;
            if (usable == 0) continue;
            // The bytes are written before they are summed. A short write discards the target and
            // ends the join.
            if (target.write(buffer.constData(), usable) != usable)
                return writeFailed(saveFailedText(joined, target.failure()));
            for (qint64 at = 0; at < usable; at += kPerformanceRecordLength) {
                const char* rec = buffer.constData() + at;
                // n is below 124 only for a last, partial record, whose fields fieldView cuts
                // short.
                const int n = int(qMin<qint64>(kPerformanceRecordLength, usable - at));
                const QByteArrayView month = fieldView(rec, n, 0, 6);
                if (compareBytes(month, first) < 0) first = month.toByteArray();
                if (compareBytes(month, last) > 0) last = month.toByteArray();
                // The surgery at bytes 6-14 and the category at bytes 103-104 choose the row of
                // sums.
                Sums& sums = sumsOf(fieldView(rec, n, 6, 9), fieldView(rec, n, 103, 2));
                ++sums.services;
                const QByteArrayView log = fieldView(rec, n, 20, 8);
                // Whole eight-byte log numbers are stored as integers. A cut one is kept apart as
                // bytes, so it never equals a whole one.
                if (log.size() == 8) {
                    quint64 key = 0;
                    memcpy(&key, log.data(), 8);
                    sums.logNumbers.insert(key);
                } else {
                    sums.shortLogNumbers.insert(log.toByteArray());
                }
                const QByteArrayView code = fieldView(rec, n, 98, 5);
                // A code missing from the table, or standing in it twice, adds no points.
                const auto p = points.constFind(packed(code.data(), int(code.size())));
                if (p != points.constEnd()) sums.points += *p;
                // done advances by a full record even for a short last record, hence the qMin with
                // total in the report.
                done += kPerformanceRecordLength;
                // Progress is reported about every 64 KiB and once the total is reached.
                if (progress && (done - reported >= (1 << 16) || done >= total)) {
                    reported = done;
                    progress(qMin(done, total), total);
                }
            }
            // The written bytes are dropped, and a partial record stays for the next read.
            buffer.remove(0, usable);
        }
    }
    // The target gets its name only after every ticked file has been copied.
    if (!target.commit(&reason)) return writeFailed(reason);
    if (progress) progress(total, total);

    out.joinedPath = joined;
    out.firstMonth = QString::fromLatin1(first);
    out.lastMonth = QString::fromLatin1(last);
    out.list.made = dottedDate(Clock::today());
    // The period comes from the months in the records, not from the file names.
    out.list.period = mergePeriodText(first, last);
    try {
        Statement name(db, QStringLiteral("SELECT nev from Rendelo WHERE torolve=0 AND kod=:kod"));
        // In the order of their bytes, before the order of their texts below.
        std::sort(rows.begin(), rows.end(), [](const Sums& a, const Sums& b) {
            const int c = compareBytes(a.szekod, b.szekod);
            return c != 0 ? c < 0 : compareBytes(a.terkat, b.terkat) < 0;
        });
        for (const Sums& s : rows) {
            AccompanyingRow r;
            r.szekod = fieldText(s.szekod);
            r.terkat = fieldText(s.terkat);
            // A case is one distinct log number within a surgery and category, so a log number
            // under two categories counts in each.
            r.esetszam = s.logNumbers.size() + s.shortLogNumbers.size();
            r.szolgszam = s.services;
            r.pontszam = double(s.points);
            name.reset();
            name.bind(QStringLiteral("kod"), r.szekod);
            // A surgery missing from Rendelo leaves its name empty.
            if (name.step()) r.rendelonev = name.column(0).toString();
            out.list.rows.push_back(r);
        }
    } catch (const DbError& e) {
        MyMessage(QStringLiteral("Hiba történt az adatok olvasásakor!\n") + e.text(), mkError, mbOk,
                  QStringLiteral("Adatbázis hiba!"));
    }
    // The stable sort by decoded text keeps the byte order wherever the texts compare equal.
    std::stable_sort(out.list.rows.begin(), out.list.rows.end(),
                     [](const AccompanyingRow& a, const AccompanyingRow& b) {
                         return std::tie(a.szekod, a.terkat) < std::tie(b.szekod, b.terkat);
                     });
    out.text = mergeListLines(out.list, out.list.made).join(u'\n');
    out.ok = true;
    return out;
}

} // namespace zk::report
