#include "reporting/reportmerge.h"

#include "data/appstate.h"
#include "data/codepage.h"
#include "data/ui.h"
#include "reporting/reportfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace zk::report {

namespace {

const QString kCaption = QStringLiteral("Hiba a file név megadásakor");

bool refuse(const QString& text) {
    MyMessage(text, mkError, mbOk, kCaption);
    return false;
}

QString nativeJoin(const QString& folder, const QString& name) {
    return QDir::toNativeSeparators(folder) + QDir::separator() + name;
}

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
    return offset < block.size() ? block.mid(offset, width) : QByteArray();
}

QString fieldText(const QByteArray& bytes) {
    QString s = fromCp1250(bytes);
    while (!s.isEmpty() && s.back() == u' ')
        s.chop(1);
    return s;
}

// Points of the codes that stand in the code table exactly once.
QHash<QByteArray, qint64> uniqueCodePoints(Database& db) {
    QHash<QByteArray, qint64> points;
    QSet<QByteArray> repeated;
    const Query q = db.select(QStringLiteral("SELECT kod, pont FROM fogbeav"));
    for (int i = 0; i < q.size(); ++i) {
        const auto code = toCp1250(q.value(i, 0).toString());
        if (!code) continue;
        if (points.contains(*code)) repeated.insert(*code);
        points.insert(*code, std::llround(q.value(i, 1).toDouble()));
    }
    for (const QByteArray& c : repeated)
        points.remove(c);
    return points;
}

struct Sums {
    qint64 services = 0, points = 0;
    QSet<QByteArray> logNumbers;
};

} // namespace

bool mergeFileAddable(const QStringList& listed, const QString& path) {
    if (listed.contains(path))
        return refuse(QStringLiteral("A file már hozzá lett adva az összemásolandóakhoz!"));
    return true;
}

bool mergeTargetAllowed(const QStringList& listed, const QString& folder) {
    return nameExistsIn(listed, folder);
}

QString mergePeriodText(const QString& firstMonth, const QString& lastMonth) {
    auto dotted = [](const QString& m) { return m.left(4) + u'.' + m.mid(4, 2); };
    return dotted(firstMonth) + QStringLiteral(" - ") + dotted(lastMonth);
}

QString mergeSnapshotPath(const QString& joinedPath) {
    const QFileInfo fi(joinedPath);
    return fi.dir().filePath(fi.fileName().left(8) + QStringLiteral("ndr"));
}

QString mergeListTextPath(const QString& joinedPath) {
    const QFileInfo fi(joinedPath);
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
    out << QStringLiteral("Összesen:") + QString(51, u' ') + QString::number(list.totalCases()) +
               QString(14, u' ') + QString::number(list.totalServices()) + QString(14, u' ') +
               QString::number(qint64(std::llround(list.totalPoints())));
    return out;
}

MergeOutcome mergeReportFiles(Database& db, const QVector<MergeFile>& files, const QString& targetFolder,
                              const Progress& progress) {
    MergeOutcome out;
    if (targetFolder.isEmpty() || !QFileInfo(targetFolder).isDir()) {
        refuse(QStringLiteral("Adja meg a létrehozandó file célkönyvtárát!"));
        return out;
    }
    QStringList listed;
    for (const MergeFile& f : files)
        listed << f.path;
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
            if (name.startsWith(QLatin1String("FKJ"), Qt::CaseInsensitive)) {
                refuse(QStringLiteral("A kísérőjegyzék file-t nem kell hozzáadni az összemásolandóakhoz!"));
                return out;
            }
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
            const bool digits = mm.size() == 2 && mm[0].isDigit() && mm[1].isDigit();
            if (!digits || mm.toInt() < 1 || mm.toInt() > 12) {
                refuse(QStringLiteral("Érvénytelen file-név!"));
                return out;
            }
            if (!f.ticked) continue;
            QFile in(f.path);
            QByteArray first;
            if (in.open(QIODevice::ReadOnly)) first = in.read(kPerformanceRecordLength);
            const QString firstCode = fromCp1250(field(first, 98, 5));
            if (db.select(QStringLiteral("SELECT * from fogbeav WHERE kod=:kod"),
                          {{QStringLiteral("kod"), firstCode}})
                    .isEmpty()) {
                refuse(QStringLiteral("Érvénytelen file-struktúra!"));
                return out;
            }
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

    const QString joined = QDir(targetFolder).filePath(QFileInfo(files.last().path).fileName());
    QHash<QByteArray, qint64> points;
    try {
        points = uniqueCodePoints(db);
    } catch (const DbError& e) {
        MyMessage(QStringLiteral("Hiba történt az adatok olvasásakor!\n") + e.text(), mkError, mbOk,
                  QStringLiteral("Adatbázis hiba!"));
        return out;
    }
    // The joined file is written beside its place and renamed only when complete, so that a
    // failed join never leaves a partial file that could be sent.
    QSaveFile target(joined);
    target.setDirectWriteFallback(false);
    auto writeFailed = [&](const QString& detail) {
        target.cancelWriting();
        target.commit();
        MyMessage(QStringLiteral(
                      "A jelentés file-ok összemásolása nem sikerült, az egyesített file nem készült el!\n") +
                      detail,
                  mkError, mbOk, QStringLiteral("Hiba a file lemezre írásakor!"));
        return out;
    };
    if (!target.open(QIODevice::WriteOnly)) return writeFailed(QDir::toNativeSeparators(joined));

    QString first = QStringLiteral("99999999"), last = QStringLiteral("0");
    std::map<std::pair<QByteArray, QByteArray>, Sums> rows; // by surgery and category
    qint64 done = 0, reported = 0;
    for (const MergeFile& f : files) {
        if (!f.ticked) continue;
        QFile in(f.path);
        if (!in.open(QIODevice::ReadOnly))
            return writeFailed(QDir::toNativeSeparators(f.path) + u' ' + in.errorString());
        for (;;) {
            const QByteArray block = in.read(kPerformanceRecordLength);
            if (in.error() != QFileDevice::NoError)
                return writeFailed(QDir::toNativeSeparators(f.path) + u' ' + in.errorString());
            if (block.isEmpty()) break;
            if (target.write(block) != block.size()) return writeFailed(target.errorString());
            const QString month = QString::fromLatin1(field(block, 0, 6));
            if (month < first) first = month;
            if (month > last) last = month;
            Sums& s = rows[{field(block, 6, 9), field(block, 103, 2)}];
            ++s.services;
            s.logNumbers.insert(field(block, 20, 8));
            const auto p = points.constFind(field(block, 98, 5));
            if (p != points.constEnd()) s.points += *p;
            done += kPerformanceRecordLength;
            if (progress && (done - reported >= (1 << 16) || done >= total)) {
                reported = done;
                progress(qMin(done, total), total);
            }
        }
    }
    if (!target.commit()) return writeFailed(target.errorString());
    if (progress) progress(total, total);

    out.joinedPath = joined;
    out.firstMonth = first;
    out.lastMonth = last;
    out.list.made = dottedDate(Clock::today());
    out.list.period = mergePeriodText(first, last);
    try {
        Statement name(db, QStringLiteral("SELECT nev from Rendelo WHERE torolve=0 AND kod=:kod"));
        for (const auto& [key, s] : rows) {
            AccompanyingRow r;
            r.szekod = fieldText(key.first);
            r.terkat = fieldText(key.second);
            r.esetszam = s.logNumbers.size();
            r.szolgszam = s.services;
            r.pontszam = double(s.points);
            name.reset();
            name.bind(QStringLiteral("kod"), r.szekod);
            if (name.step()) r.rendelonev = name.column(0).toString();
            out.list.rows.push_back(r);
        }
    } catch (const DbError& e) {
        MyMessage(QStringLiteral("Hiba történt az adatok olvasásakor!\n") + e.text(), mkError, mbOk,
                  QStringLiteral("Adatbázis hiba!"));
    }
    std::stable_sort(out.list.rows.begin(), out.list.rows.end(),
                     [](const AccompanyingRow& a, const AccompanyingRow& b) {
                         return std::tie(a.szekod, a.terkat) < std::tie(b.szekod, b.terkat);
                     });
    out.text = mergeListLines(out.list, out.list.made).join(u'\n');
    out.ok = true;
    return out;
}

} // namespace zk::report
