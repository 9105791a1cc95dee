/*
 * Writes the three monthly report files from the Jelentes or JelentesEU work tables. writeReport
 * picks Floppy, FloppyAEEK or FloppyEU, and each opens a LocalFile in the month folder. writeRows
 * then streams the table rows through an encoder that turns each row into fixed-width Windows-1250
 * records, and the file is committed only when every record was written. After a successful write
 * the file may be copied to a chosen folder. Floppy also copies the accompanying lists and stamps
 * the reported correction cases with today's date. Failures are shown as message boxes and
 * reflected in the returned WriteOutcome.
 */
#include "reporting/reportfile.h"

#include "data/appstate.h" // Clock
#include "data/audit.h"
#include "data/codepage.h"
#include "data/ini.h"
#include "data/largecache.h"
#include "data/rutin.h"
#include "data/safefile.h"
#include "data/ui.h"
#include "reporting/collect.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStorageInfo>
#include <cstring>

namespace zk::report {

namespace {

const QString kOpenError = QStringLiteral("File megnyitási hiba!");
const QString kCopyCaption = QStringLiteral("Hiba a másoláskor!");
const QString kDoneCaption = QStringLiteral("A jelentés kész!");
const QString kWriteCaption = QStringLiteral("Hiba a file lemezre írásakor!");

// Every failure in this file is shown through this helper or a direct MyMessage call; none is
// thrown to the caller.
void error(const QString& text, const QString& caption) {
    MyMessage(text, mkError, mbOk, caption);
}

// A refused character for the message: itself when it can be shown, always with its code point
// (a character outside the BMP is one code point, not two halves).
QString describeChar(char32_t c) {
    // The code has at least four digits and the whole text is upper-cased, so U+0151 reads
    // "U+0151" and U+1F600 reads "U+1F600".
    const QString code = QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    return QChar::isPrint(c) ? QStringLiteral("\"%1\", %2").arg(QString::fromUcs4(&c, 1), code) : code;
}

// The value as the fund reads it: one Windows-1250 byte per character. A character the code page
// lacks, or a control character that would break the record line, is refused.
bool fundBytes(const QString& s, QByteArray* out, char32_t* bad) {
    // The first pass refuses C0 controls and DEL before any conversion. Pure ASCII then maps byte
    // for byte through Latin-1. Anything else is converted as a whole, and only on failure are the
    // code points tried one by one to name the first unmappable character.
    bool ascii = true;
    for (const QChar c : s) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            *bad = c.unicode();
            return false;
        }
        if (c.unicode() >= 0x80) ascii = false;
    }
    if (ascii) {
        *out = s.toLatin1();
        return true;
    }
    if (const auto r = toCp1250(s)) {
        *out = *r;
        return true;
    }
    for (const char32_t c : s.toUcs4())
        if (!toCp1250(QString::fromUcs4(&c, 1))) {
            *bad = c;
            break;
        }
    return false;
}

// Writes fields into one fixed-width record; remembers the first value it could not write.
class RecordBuilder {
  public:
    // The record starts as spaces with CR LF in its last two bytes. Fields are therefore
    // left-aligned and space-padded, and must end before length-2. The record number and EsetID
    // are used only in the message.
    RecordBuilder(int length, int recordNo, qlonglong esetId)
        : m_rec(length, ' '), m_no(recordNo), m_id(esetId) {
        m_rec[length - 2] = '\r';
        m_rec[length - 1] = '\n';
    }
    void put(int offset, int width, const QString& value, const char* field) {
        // After the first refusal every later put is skipped, so the message names the first bad
        // field. An empty value leaves the spaces already there.
        if (!m_error.isEmpty() || value.isEmpty()) return;
        QByteArray bytes;
        char32_t bad = 0;
        if (!fundBytes(value, &bytes, &bad)) {
            m_error = QStringLiteral(
                          "A(z) %1. jelentés rekord (EsetID: %2) %3 mezője olyan karaktert tartalmaz (%4), "
                          "amely a jelentés file-ba nem írható! A file nem készült el.")
                          .arg(m_no)
                          .arg(m_id)
                          .arg(QLatin1String(field), describeChar(bad));
            return;
        }
        put(offset, width, bytes);
    }
    void put(int offset, int width, const QByteArray& bytes) {
        // A shorter value leaves the rest of its width as spaces.
        const int n = qMin(width, int(bytes.size())); // a longer value is cut to its width
        for (int i = 0; i < n; ++i)
            m_rec[offset + i] = bytes[i];
    }
    const QByteArray& record() const { return m_rec; }
    const QString& error() const { return m_error; }

  private:
    QByteArray m_rec;
    int m_no;
    qlonglong m_id;
    QString m_error;
};

// RTERDIJ goes into the record only as a whole number other than zero.
QString feeField(const QString& rterdij) {
    // " 0150 " gives "0150", while "000", "-0" and "12.5" give an empty field. The kept value is
    // the trimmed text, sign included.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = rterdij.trimmed();
    if (!whole.match(t).hasMatch()) return {};
    for (const QChar c : t)
        if (c.isDigit() && c != u'0') return t;
    return {};
}

QString referralField(const QString& badat) {
    const QString t = badat.trimmed();
    // The kept value is the untrimmed original; blank or "0" leaves the field as spaces.
    return t.isEmpty() || t == QLatin1String("0") ? QString() : badat;
}

QString declarationField(const QString& elsznyil) {
    // Every value other than "60", after trimming, leaves the two columns blank.
    return elsznyil.trimmed() == QLatin1String("60") ? QStringLiteral("60") : QString();
}

// The file name of the report: a space (or anything that would leave the month folder) is refused.
bool validFileName(const QString& name) {
    // Control characters are refused together with spaces and both slashes, and an empty name is
    // refused too.
    for (const QChar c : name)
        if (c == u' ' || c == u'/' || c == u'\\' || c.unicode() < 0x20) return false;
    return !name.isEmpty();
}

// A report that could not be written completely leaves no file of its name behind, so that a
// partial file is never taken for the report (nor preset for sending).
void discardLocal(const QString& path) {
    QFile::remove(path);
}

QString nativePath(const QString& p) {
    return QDir::toNativeSeparators(QDir::cleanPath(p));
}

// The local file: folders made, the name checked, the rows encoded straight into a file that is
// put in place only when every record reached the disk.
class LocalFile {
  public:
    // The path is fixed here, but the SafeFile is not opened until open().
    LocalFile(ReportType type, const ReportId& id)
        : m_name(reportFileName(type, id)), m_month(id.month), m_path(monthFolder(id.month) + u'/' + m_name),
          m_file(m_path) {}

    bool open() {
        // The name is checked before any folder is made, so a bad name creates nothing on disk.
        if (!validFileName(m_name)) {
            error(QStringLiteral("Érvénytelen file-név!"), QStringLiteral("File hiba!"));
            return false;
        }
        if (!makeMonthFolder(m_month, false) || !m_file.open()) {
            error(kOpenError, kCopyCaption);
            return false;
        }
        return true;
    }
    // The records go to the file in blocks (the file itself writes each call through at once).
    bool write(const QByteArray& bytes) {
        // The bytes are buffered and written once the block reaches 64 KiB. False means a flush
        // wrote short.
        m_block += bytes;
        return m_block.size() < kBlock || flush();
    }
    // False with the reason (a full disk): the earlier file of this name stays as it was.
    bool commit(QString* reason) {
        // Writes the last partial block before the commit.
        flush(); // a failure sticks to the file: commit() then refuses
        if (m_file.commit()) return true;
        *reason = m_file.failure();
        return false;
    }
    // The records were refused: no file of this name may pass for this month's report.
    void abandon() {
        // Removing the path after the discard also deletes an earlier file of this name. The flag
        // lets the caller report the path as discarded.
        m_file.discard();
        discardLocal(m_path);
        m_abandoned = true;
    }
    bool abandoned() const { return m_abandoned; }
    QString path() const { return m_path; }

  private:
    static constexpr qsizetype kBlock = 1 << 16;
    bool flush() {
        // A short write counts as failure, and the block is emptied either way so it is not
        // written again.
        const bool ok = m_file.write(m_block) == m_block.size();
        m_block.clear();
        return ok;
    }
    QString m_name, m_month, m_path;
    SafeFile m_file;
    QByteArray m_block;
    bool m_abandoned = false;
};

class PlaceholderDoctors {
  public:
    // Of several Orvosok rows with one kod, the one with the lowest torolve and then the lowest
    // rowid decides.
    explicit PlaceholderDoctors(Database& db)
        : m_st(db,
               QStringLiteral("SELECT fiktiv FROM Orvosok WHERE kod=:kod ORDER BY torolve, rowid LIMIT 1")) {}
    // A placeholder doctor, or one missing from Orvosok, is not reported by code.
    bool blank(const QString& kod) {
        // Each distinct code is queried once per write; later rows are answered from the cache.
        const auto it = m_cache.constFind(kod);
        if (it != m_cache.constEnd()) return *it;
        m_st.reset();
        m_st.bind(QStringLiteral("kod"), kod);
        // True when no row matches or fiktiv is nonzero; either way ORVKOD stays blank.
        const bool b = !m_st.step() || m_st.column(0).toInt() != 0;
        m_cache.insert(kod, b);
        return b;
    }

  private:
    Statement m_st;
    QHash<QString, bool> m_cache;
};

// The work-table columns of a domestic record, in the order of ReportRow's text fields.
enum DomesticColumn {
    // Index c is read from result column c+1, after EsetID. This order must match the SELECT list
    // in writeDomestic and the pointer list built from it.
    cIdoszak,
    cSzekod,
    cOrvkod,
    cNaplo,
    cKedat,
    cKeido,
    cKukod,
    cBorvAzon,
    cBadat,
    cTaj,
    cAzTip,
    cAllamp,
    cSzul,
    cNem,
    cKfj,
    cKffj,
    cBno,
    cTevkod,
    cTerkat,
    cRterdij,
    cElsznyil,
    cTpbekod,
    cKebvdat,
    cTevdb,
    kDomesticColumns
};

bool printableAscii(const QString& s) {
    // Only 0x20–0x7E passes, so a tab or any non-ASCII character sends the whole row to the
    // general path.
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f) return false;
    return true;
}

// feeField without the regular expression, for printable ASCII.
QString feeAscii(const QString& rterdij) {
    // "+" alone gives empty, "-05" gives "-05" and "00" gives empty: for printable ASCII these are
    // the same results as feeField.
    const QString t = rterdij.trimmed();
    const int from = t.startsWith(u'+') || t.startsWith(u'-') ? 1 : 0;
    if (t.size() == from) return {};
    bool nonZero = false;
    for (int i = from; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9') return {};
        nonZero |= t[i] != u'0';
    }
    return nonZero ? t : QString();
}

// encodeReportRow for a row whose every field is printable ASCII: the same records, each character
// its byte, without the checks and conversions of the general path. False when the row needs that
// path (a quantity that is no whole number or too large gets its message there); nothing is appended
// then.
bool encodeAsciiRow(const QString* f, bool placeholderDoctor, bool statistics, QByteArray* out) {
    bool ok = false;
    // A quantity that fails to parse or is too large returns false with nothing appended, so
    // encodeReportRow can report it.
    const int qty = f[cTevdb].trimmed().toInt(&ok);
    if (!ok || qty > kLargestQuantity) return false;
    // -1 is a cancellation and gives one record. Other negatives and 0 give no record and still
    // succeed. TEVDB "3" gives three identical records.
    const bool storno = qty == -1;
    const int count = storno ? 1 : qMax(0, qty);
    if (count == 0) return true;
    const int length = statistics ? kStatisticsRecordLength : kPerformanceRecordLength;
    QByteArray rec(length, ' ');
    rec[length - 2] = '\r';
    rec[length - 1] = '\n';
    char* d = rec.data();
    // Each UTF-16 unit is its own byte. This holds because printableAscii passed every field.
    auto put = [d](int offset, int width, const QString& v) {
        const QChar* c = v.constData();
        for (int i = 0, n = qMin(width, int(v.size())); i < n; ++i)
            d[offset + i] = char(c[i].unicode());
    };
    put(0, 6, f[cIdoszak]);
    put(6, 9, f[cSzekod]);
    if (!placeholderDoctor) put(15, 5, f[cOrvkod]);
    put(20, 8, f[cNaplo]);
    put(28, 8, f[cKedat]);
    put(36, 4, f[cKeido]);
    put(40, 9, f[cKukod]);
    put(49, 5, f[cBorvAzon]);
    const QString badat = f[cBadat].trimmed();
    // The same rule as referralField: blank or "0" stays blank.
    if (!badat.isEmpty() && badat != QLatin1String("0")) put(54, 9, f[cBadat]);
    int shift = 0;
    if (statistics) {
        // The statistics record holds the uppercase hex MD5 of TAJ, 32 characters at 63–94 instead
        // of 9 at 63–71. That is 23 more, hence the shift. Because TAJ is ASCII here, its Latin-1
        // bytes are the Windows-1250 bytes the general path hashes.
        const QByteArray hash = QCryptographicHash::hash(f[cTaj].toLatin1(), QCryptographicHash::Md5).toHex();
        memcpy(d + 63, hash.toUpper().constData(), 32);
        shift = 23;
    } else {
        put(63, 9, f[cTaj]);
    }
    // A cancellation in the performance file ends after TAJ; statistics records keep every field.
    if (!storno || statistics) {
        put(72 + shift, 1, f[cAzTip]);
        put(73 + shift, 3, f[cAllamp]);
        put(76 + shift, 8, f[cSzul]);
        put(84 + shift, 1, f[cNem]);
        put(85 + shift, 2, f[cKfj]);
        put(87 + shift, 6, f[cKffj]);
        put(93 + shift, 5, f[cBno]);
        put(98 + shift, 5, f[cTevkod]);
        put(103 + shift, 2, f[cTerkat]);
        put(105 + shift, 6, feeAscii(f[cRterdij]));
        if (f[cElsznyil].trimmed() == QLatin1String("60")) put(111 + shift, 2, QStringLiteral("60"));
        put(113 + shift, 1, f[cTpbekod]);
        put(114 + shift, 8, f[cKebvdat]);
    }
    for (int i = 0; i < count; ++i)
        out->append(rec);
    return true;
}

// Streams a work table in its stored order through an encoder into the open file; shows the
// message of a failure.
template <class Encode>
bool writeRows(Database& db, LocalFile& file, const QString& table, const QString& columns,
               const Progress& progress, Encode encode) {
    const QString writeError = QStringLiteral("File írási hiba!");
    try {
        // The total feeds only the progress callback. Callers pass just the two fixed work-table
        // names.
        const qint64 total = db.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
        Statement st(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(columns, table));
        int no = 0;
        QByteArray records;
        while (st.step()) {
            QString err;
            // Emptied for each row, so a write carries only that row's records; a row with
            // quantity 0 writes nothing.
            records.clear();
            // no is the 1-based record number the encoders put in their messages.
            if (!encode(st, ++no, &records, &err)) {
                // abandon() removes any file of this name, so a refused row leaves no report
                // behind.
                file.abandon();
                error(err, kWriteCaption);
                return false;
            }
            // break rather than return: the sticky failure makes commit fail and report the
            // reason.
            if (!file.write(records)) break; // the reason comes with the commit
            if (progress) progress(no, total);
        }
    } catch (const DbError&) {
        file.abandon();
        error(writeError, kWriteCaption);
        return false;
    }
    QString reason;
    // A failed commit leaves the earlier file, if any, in place, and the message says so.
    if (!file.commit(&reason)) {
        // The disk refused (full, a size limit): the file of an earlier run is kept whole.
        const QString kept = QFileInfo::exists(file.path())
                                 ? QStringLiteral("\nA korábbi file változatlan maradt.")
                                 : QString();
        error(writeError + u'\n' + reason + kept, kWriteCaption);
        return false;
    }
    try {
        // The export is recorded only after the file is in place; a failure here returns false
        // although the file stays.
        audit::recordExport(db, QStringLiteral("Jelentés-fájl"), file.path());
    } catch (const DbError&) {
        error(writeError, kWriteCaption);
        return false;
    }
    return true;
}

bool writeDomestic(Database& db, LocalFile& file, bool statistics, const Progress& progress) {
    // The placeholder cache lives for this one write only.
    PlaceholderDoctors doctors(db);
    return writeRows(
        db, file, QStringLiteral("Jelentes"),
        QStringLiteral("EsetID, IDOSZAK, SZEKOD, ORVKOD, NAPLO, KEDAT, KEIDO, KUKOD, BORV_AZON, BADAT, "
                       "TAJ, AZ_TIP, ALLAMP, SZUL, NEM, KFJ, KFFJ, BNO, TEVKOD, TERKAT, RTERDIJ, ELSZNYIL, "
                       "TPBEKOD, KEBVDAT, TEVDB"),
        progress, [&](Statement& st, int no, QByteArray* out, QString* err) {
            QString f[kDomesticColumns];
            bool ascii = true;
            for (int c = 0; c < kDomesticColumns; ++c) {
                f[c] = st.column(c + 1).toString();
                ascii = ascii && printableAscii(f[c]);
            }
            // Decided once per row and used by both encoding paths.
            const bool placeholder = doctors.blank(f[cOrvkod]);
            // On false, encodeAsciiRow appended nothing, so the general path starts on an empty
            // buffer and produces any message.
            if (ascii && encodeAsciiRow(f, placeholder, statistics, out)) return true;
            ReportRow r;
            r.esetId = st.column(0).toLongLong();
            int c = 0;
            // This list must follow DomesticColumn, since f[c] is assigned by position.
            for (QString* v : {&r.idoszak, &r.szekod,   &r.orvkod,   &r.naplo,   &r.kedat,   &r.keido,
                               &r.kukod,   &r.borvAzon, &r.badat,    &r.taj,     &r.azTip,   &r.allamp,
                               &r.szul,    &r.nem,      &r.kfj,      &r.kffj,    &r.bno,     &r.tevkod,
                               &r.terkat,  &r.rterdij,  &r.elsznyil, &r.tpbekod, &r.kebvdat, &r.tevdb})
                *v = f[c++];
            return encodeReportRow(r, placeholder, statistics, no, out, err);
        });
}

bool writeInternational(Database& db, LocalFile& file, const Progress& progress) {
    struct F {
        const char* name;
        int width;
    };
    // The widths lay the fields end to end, from offset 0 up to 277.
    static const F fields[] = {
        {"idoszak", 6},    {"nyomt_azon", 6},   {"mhely_azon", 9},  {"ellform_azon", 2}, {"ellat_azon", 9},
        {"felvdat", 8},    {"tavdat", 8},       {"bizt_azon", 20},  {"nem", 1},          {"szuldat", 8},
        {"veznev", 31},    {"utonev", 26},      {"kbizt_orsz", 3},  {"kbizt_azon", 26},  {"kartya_azon", 20},
        {"kartya_dat", 8}, {"nyomt_toldat", 8}, {"nyomt_igdat", 8}, {"kbizt_nev", 30},   {"kbizt_cim", 40}};
    // The field names are both the SELECT columns, after EsetID, and the names used in refusal
    // messages.
    QStringList cols{QStringLiteral("EsetID")};
    for (const F& f : fields)
        cols << QLatin1String(f.name);
    return writeRows(db, file, QStringLiteral("JelentesEU"), cols.join(QStringLiteral(", ")), progress,
                     [&](Statement& st, int no, QByteArray* out, QString* err) {
                         RecordBuilder rec(kInternationalRecordLength, no, st.column(0).toLongLong());
                         int offset = 0, c = 1;
                         for (const F& f : fields) {
                             rec.put(offset, f.width, st.column(c++).toString(), f.name);
                             offset += f.width;
                         }
                         *err = rec.error();
                         if (!err->isEmpty()) return false;
                         out->append(rec.record());
                         return true;
                     });
}

// The large cache for writing a work table the cache holds (see Jelent); none for a larger one, whose
// single pass would only fill it.
int cachedWorkTable(Database& db, const QString& table) {
    // The cache is used only when the table has at most kCachedWorkRows rows. A DbError during
    // this check means no cache, not a failed report.
    try {
        return LargeCache::holdsAtMost(db, table, kCachedWorkRows) ? LargeCache::kDefaultKiB : 0;
    } catch (const DbError&) {
        return 0;
    }
}

// The chosen folder must be there and take files.
bool targetReachable(const CopyTarget& target) {
    const QFileInfo fi(target.folder);
    // Checked before any copy, so an unreachable folder fails with no partial copy.
    if (fi.isDir() && fi.isWritable()) return true;
    error(kOpenError, kCopyCaption);
    return false;
}

bool enoughSpace(const CopyTarget& target, const QString& localPath) {
    // Only a floppy target is measured. A drive whose storage info is invalid is let through, and
    // the copy itself then reports any failure.
    if (!target.floppy) return true;
    const QStorageInfo si(target.folder);
    if (!si.isValid() || si.bytesAvailable() >= QFileInfo(localPath).size()) return true;
    error(QStringLiteral("A meghajtón nincs elég szabad hely!"), kCopyCaption);
    return false;
}

bool copyReport(const QString& localPath, const QString& to) {
    QString reason;
    if (copyFileSafely(localPath, to, &reason)) return true;
    error(QStringLiteral("Hiba a file lemezre írásakor!\n") + reason, QStringLiteral("File írási hiba!"));
    return false;
}

// The folder question after the copy; Igen opens the folder of that file.
void offerFolder(const QString& file, WriteOutcome& out) {
    // No is the default button; the opened folder is recorded in the outcome.
    if (MyMessage(QStringLiteral("Jelentés file-t tartalmazó mappa megynitása?"), mkQuestion, mbYes | mbNo,
                  QStringLiteral("Jelentés mappa megnyitása"), mbNo) == mrYes) {
        out.openedFolder = QFileInfo(file).absolutePath();
        OpenDocument(out.openedFolder);
    }
}

} // namespace

bool chooseCopyTarget(CopyTarget* target, const QString& start) {
    // A cancelled dialog or an empty choice leaves target untouched. Only the folder is set, and
    // the floppy flag keeps its value.
    QString folder;
    if (!ui::chooseFolder(QStringLiteral("A jelentés másolása ebbe a mappába"), start, &folder) ||
        folder.isEmpty())
        return false;
    target->folder = folder;
    return true;
}

QString copyButtonCaption(const CopyTarget& target) {
    return target.floppy ? QStringLiteral("Másolás floppy-ra") : QStringLiteral("Másolás lemez-re");
}

// The general encoder: it gives messages for a bad quantity, uses the same cancellation and count
// rules as encodeAsciiRow, and checks each value against Windows-1250 through RecordBuilder.
bool encodeReportRow(const ReportRow& row, bool placeholderDoctor, bool statistics, int recordNo,
                     QByteArray* out, QString* errorText) {
    bool ok = false;
    const int qty = row.tevdb.trimmed().toInt(&ok);
    if (!ok) {
        *errorText =
            QStringLiteral("A(z) %1. jelentés rekord (EsetID: %2) mennyisége (TEVDB) nem egész szám: \"%3\"! "
                           "A file nem készült el.")
                .arg(recordNo)
                .arg(row.esetId)
                .arg(row.tevdb);
        return false;
    }
    if (qty > kLargestQuantity) {
        *errorText =
            QStringLiteral("A(z) %1. jelentés rekord (EsetID: %2) mennyisége (TEVDB) túl nagy: \"%3\" "
                           "(legfeljebb %4)! A file nem készült el.")
                .arg(recordNo)
                .arg(row.esetId)
                .arg(row.tevdb)
                .arg(kLargestQuantity);
        return false;
    }
    const bool storno = qty == -1;
    const int count = storno ? 1 : qMax(0, qty);
    if (count == 0) return true;

    RecordBuilder b(statistics ? kStatisticsRecordLength : kPerformanceRecordLength, recordNo, row.esetId);
    b.put(0, 6, row.idoszak, "IDOSZAK");
    b.put(6, 9, row.szekod, "SZEKOD");
    b.put(15, 5, placeholderDoctor ? QString() : row.orvkod, "ORVKOD");
    b.put(20, 8, row.naplo, "NAPLO");
    b.put(28, 8, row.kedat, "KEDAT");
    b.put(36, 4, row.keido, "KEIDO");
    b.put(40, 9, row.kukod, "KUKOD");
    b.put(49, 5, row.borvAzon, "BORV_AZON");
    b.put(54, 9, referralField(row.badat), "BADAT");
    int shift = 0;
    if (statistics) {
        QByteArray taj;
        char32_t bad = 0;
        // On refusal the put with the raw TAJ records the error. The hash put after it writes
        // bytes regardless, but the failed record is never appended.
        if (!fundBytes(row.taj, &taj, &bad)) b.put(63, 32, row.taj, "TAJ"); // records the refusal
        b.put(63, 32, QCryptographicHash::hash(taj, QCryptographicHash::Md5).toHex().toUpper());
        shift = 23;
    } else {
        b.put(63, 9, row.taj, "TAJ");
    }
    if (!storno || statistics) {
        b.put(72 + shift, 1, row.azTip, "AZ_TIP");
        b.put(73 + shift, 3, row.allamp, "ALLAMP");
        b.put(76 + shift, 8, row.szul, "SZUL");
        b.put(84 + shift, 1, row.nem, "NEM");
        b.put(85 + shift, 2, row.kfj, "KFJ");
        b.put(87 + shift, 6, row.kffj, "KFFJ");
        b.put(93 + shift, 5, row.bno, "BNO");
        b.put(98 + shift, 5, row.tevkod, "TEVKOD");
        b.put(103 + shift, 2, row.terkat, "TERKAT");
        b.put(105 + shift, 6, feeField(row.rterdij), "RTERDIJ");
        b.put(111 + shift, 2, declarationField(row.elsznyil), "ELSZNYIL");
        b.put(113 + shift, 1, row.tpbekod, "TPBEKOD");
        b.put(114 + shift, 8, row.kebvdat, "KEBVDAT");
    }
    if (!b.error().isEmpty()) {
        *errorText = b.error();
        return false;
    }
    for (int i = 0; i < count; ++i)
        out->append(b.record());
    return true;
}

// A configured base with trailing slashes, such as "base//", becomes "base/zelkor/index.php". An
// empty setting gives an empty address, and FloppyAEEK then skips the upload question.
QString statisticsUploadUrl() {
    QString base = IniRead(QStringLiteral("Egyeb"), QStringLiteral("AEEK_url")).trimmed();
    if (base.isEmpty()) return {};
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/zelkor/index.php");
}

WriteOutcome Floppy(Database& db, const ReportId& id, const CopyTarget& target, const Progress& progress) {
    // The busy cursor and the cache last for the whole call, copies and messages included.
    ui::BusyCursor busy;
    LargeCache cache(db, cachedWorkTable(db, QStringLiteral("Jelentes")));
    WriteOutcome out;
    LocalFile file(ReportType::Performance, id);
    if (!file.open()) return out;
    if (!writeDomestic(db, file, false, progress)) {
        if (file.abandoned()) out.discarded = file.path();
        return out;
    }
    out.localPath = file.path();
    out.sendable = out.localPath;

    const QString listBase = listFileBase(id);
    const bool local = target.folder.isEmpty();
    // With no chosen folder, nothing is copied and only the local Kisero .txt list decides the
    // outcome.
    if (local) {
        out.listPresent = QFileInfo::exists(listFolder(id.month) + u'/' + listBase + QStringLiteral(".txt"));
    } else {
        // The earlier failures leave localPath and sendable set while ok stays false, and no
        // correction case is stamped.
        if (!targetReachable(target) || !enoughSpace(target, out.localPath)) return out;
        const QString targetList = target.folder + QStringLiteral("/Kisero");
        // The result is not checked; a missing folder then shows up as a failed list copy.
        makePrivateDir(targetList);
        out.copyPath = target.folder + u'/' + reportFileName(ReportType::Performance, id);
        if (!copyReport(out.localPath, out.copyPath)) return out;
        // Every list file that exists is copied, and the first failure stops the rest and the
        // stamping.
        for (const QString& ext : listFileExtensions()) {
            const QString src = listFolder(id.month) + u'/' + listBase + ext;
            if (!QFileInfo::exists(src)) continue;
            QString reason;
            const bool copied = copyFileSafely(src, targetList + u'/' + listBase + ext, &reason);
            if (!copied) {
                error(QStringLiteral("Hiba a file lemezre írásakor!\n") + reason,
                      QStringLiteral("File írási hiba!"));
                return out;
            }
            if (ext == QLatin1String(".txt")) out.listPresent = copied;
        }
    }

    // The correction cases just reported carry the date of this report.
    try {
        // The transaction makes every stamp land, or none of them.
        Transaction t(db);
        const Query reported =
            db.select(QStringLiteral("SELECT EsetID FROM Eset WHERE Eset.korr=1 AND Eset.EsetID IN (SELECT "
                                     "Jelentes.EsetID FROM Jelentes)"));
        for (int r = 0; r < reported.size(); ++r)
            db.update(QStringLiteral("Eset"), {{"korr_j_datum", dottedDate(Clock::today())}},
                      QStringLiteral("EsetID"), reported.value(r, 0));
        t.commit();
    } catch (const DbError& e) {
        error(QStringLiteral("Hiba történt az adatok lemezre írásakor!\n") + e.text(),
              QStringLiteral("Adatbázis hiba!"));
        return out;
    }

    // A floppy target gets only the message: no path text and no folder question.
    if (target.floppy) {
        if (out.listPresent)
            MyMessage(QStringLiteral("A floppy elkészült!"), mkInfo, mbOk, kDoneCaption);
        else
            MyMessage(QStringLiteral("A floppy elkészült de a kísérőjegyzék nem került a floppy-ra!"),
                      mkWarning, mbOk, kDoneCaption);
    } else {
        if (out.listPresent)
            MyMessage(QStringLiteral("A jelentés file-ok másolása elkészült!"), mkInfo, mbOk, kDoneCaption);
        else
            MyMessage(
                QStringLiteral("A jelentés file-ok másolása kész de a kísérőjegyzék nem került a lemez-re!"),
                mkWarning, mbOk, kDoneCaption);
        // The path shown is the copy when one was made.
        const QString shown = local ? out.localPath : out.copyPath;
        out.textArea = QStringLiteral("A jelentés file elérési útja: ") + nativePath(shown);
        offerFolder(shown, out);
    }
    out.ok = true;
    return out;
}

WriteOutcome FloppyAEEK(Database& db, const ReportId& id, const CopyTarget& target,
                        const Progress& progress) {
    ui::BusyCursor busy;
    LargeCache cache(db, cachedWorkTable(db, QStringLiteral("Jelentes")));
    WriteOutcome out;
    LocalFile file(ReportType::Statistics, id);
    if (!file.open()) return out;
    if (!writeDomestic(db, file, true, progress)) {
        if (file.abandoned()) out.discarded = file.path();
        return out;
    }
    out.localPath = file.path();
    out.sendable = out.localPath;

    // A chosen folder gets its copy (not only a floppy), so that the path shown afterwards holds
    // the file.
    if (!target.folder.isEmpty()) {
        if (!targetReachable(target) || !enoughSpace(target, out.localPath)) return out;
        // Only a floppy target gets a Kisero folder; no list is copied for this report.
        if (target.floppy) makePrivateDir(target.folder + QStringLiteral("/Kisero"));
        out.copyPath = target.folder + u'/' + reportFileName(ReportType::Statistics, id);
        if (!copyReport(out.localPath, out.copyPath)) return out;
    }
    if (target.floppy) {
        MyMessage(QStringLiteral("A floppy elkészült!"), mkInfo, mbOk, kDoneCaption);
        out.ok = true;
        return out;
    }
    MyMessage(QStringLiteral("A jelentés file-ok másolása elkészült!"), mkInfo, mbOk, kDoneCaption);
    // The shown path is the copy when there is one, but the clipboard always gets the local file
    // for the upload.
    const QString shown = out.copyPath.isEmpty() ? out.localPath : out.copyPath;
    out.textArea = QStringLiteral("A jelentés file elérési útja: ") + nativePath(shown);
    out.clipboard = nativePath(out.localPath);
    offerFolder(shown, out);
    const QString url = statisticsUploadUrl();
    if (!url.isEmpty() &&
        MyMessage(QStringLiteral("AEEK weboldalának megnyitása?"), mkQuestion, mbYes | mbNo,
                  QStringLiteral("Jelentés file feltöltése A file elérési útja a vágólapon!"),
                  mbYes) == mrYes) {
        out.openedUrl = url;
        OpenDocument(url);
    }
    out.ok = true;
    return out;
}

WriteOutcome FloppyEU(Database& db, const ReportId& id, const CopyTarget& target, const Progress& progress) {
    ui::BusyCursor busy;
    LargeCache cache(db, cachedWorkTable(db, QStringLiteral("JelentesEU")));
    WriteOutcome out;
    LocalFile file(ReportType::International, id);
    if (!file.open()) return out;
    if (!writeInternational(db, file, progress)) {
        if (file.abandoned()) out.discarded = file.path();
        return out;
    }
    out.localPath = file.path();
    // Unlike the other two writers, sendable is set only after any copy has succeeded.
    if (!target.folder.isEmpty()) {
        if (!targetReachable(target) || !enoughSpace(target, out.localPath)) return out;
        out.copyPath = target.folder + u'/' + reportFileName(ReportType::International, id);
        if (!copyReport(out.localPath, out.copyPath)) return out;
    }
    out.sendable = out.localPath;
    MyMessage(target.floppy ? QStringLiteral("A floppy elkészült!")
                            : QStringLiteral("A jelentés file-ok másolása elkészült!"),
              mkInfo, mbOk, kDoneCaption);
    out.ok = true;
    return out;
}

WriteOutcome writeReport(ReportType type, Database& db, const ReportId& id, const CopyTarget& target,
                         const Progress& progress) {
    // Each type has its own writer; a value outside the enum gives a default outcome.
    switch (type) {
    case ReportType::Performance:
        return Floppy(db, id, target, progress);
    case ReportType::Statistics:
        return FloppyAEEK(db, id, target, progress);
    case ReportType::International:
        return FloppyEU(db, id, target, progress);
    }
    return {};
}

} // namespace zk::report
