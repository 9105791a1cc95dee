/*
 * Exports to an xlsx workbook the procedures done in a period for patients whose TAJ is in the
 * selected list and whose patient note is not blank. The output has three kinds of sheet: status
 * fields per patient, screening rows per case, and a nested listing of patients, cases and
 * procedures. writeQebCheckWorkbook walks one ordered join of patient, case and procedure rows,
 * and writes the patient and case levels once, each time the patient id or the case id changes.
 * Book wraps libxlsxwriter: it writes into a SafeFile's temporary path and records column widths
 * as cells are written. Only finish() closes the workbook, checks it and commits the file; if an
 * exception comes earlier, the destructor frees the workbook unwritten.
 */
#include "stat/qebcheck.h"

#include "data/appstate.h"
#include "data/ini.h"
#include "data/safefile.h"
#include "reporting/reportcommon.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <memory>
#include <vector>
#include <xlsxwriter.h>

namespace zk::stat {

namespace {

// The INI section holding the selection keys kezdet, veg and TAJ.
const QString kSection = QStringLiteral("QEBellenorzes");
const QString kTitle = QStringLiteral("QEB ellenőrzés 2016.04.18");
const QString kStatusSheet = QStringLiteral("Paciensek-státusz");
const QString kScreeningSheet = QStringLiteral("Paciensek-szűrés");
const QString kCasesSheet = QStringLiteral("Paciensek-esetek");

// Patient, case and procedure headers with the fields under them.
const QStringList kPatientHeaders{"TAJ szám",          "TAJ típus",    "Név",
                                  "Beteg neme",        "Szül. dátum",  "Lakhely-Ir. szám",
                                  "Lakhely-Település", "Lakhely-utca", "Paciens-megjegyzés"};
// Runs parallel to kPatientHeaders, index for index. The first entry must stay TAJ, because
// patientIdx[0] is taken as the TAJ column.
const QStringList kPatientFields{"TAJ",    "TajTip", "Nev",  "nem", "szuldatum",
                                 "irszam", "varos",  "utca", "megj"};
const QStringList kCaseHeaders{"Kezelés dátum",  "Kezelés idő",    "Ellátó orvos kódja", "Rendelő-kód",
                               "Beküldő-kód",    "Térítési kat.",  "Naplósorszám",       "TALVE tran. kód",
                               "TALVE erdemény", "Eset megjegyzés"};
// Runs parallel to kCaseHeaders, with ten entries each; kProcFields pairs with kProcHeaders the
// same way.
const QStringList kCaseFields{"FelvDatum", "FelvIdo", "Orvoskod",      "RendeloKod", "KuldoKod",
                              "Terites",   "Naplo",   "TALVE_trankod", "TALVE_jv",   "megj"};
const QStringList kProcHeaders{"OENO", "BNO", "Fogszám", "Felszín", "Mennyiség"};
const QStringList kProcFields{"BeavKod", "BNO", "Fogszam", "Felszin", "Mennyiseg"};
// The patient's status fields: the 15th to the 69th field of the patient table (b_sziv … fog32).
constexpr int kStatusFirst = 14, kStatusLast = 68;
// Longer text is cut to this many characters before it is written to a cell.
constexpr int kMaxCellText = 32767;

// One worksheet with the widest text of each column, for fitting the columns at the end.
struct Sheet {
    lxw_worksheet* ws = nullptr;
    QString name;
    // Holds the widest line seen in each column, in characters; put grows it on demand.
    std::vector<double> widths;
    int row = 0; // next row to fill
};

class Book {
  public:
    // The library writes the private temporary file of the safe writer, which puts it in place once
    // it is known whole.
    explicit Book(const QString& path) : m_path(path), m_file(path) {
        // The safe file has to open first, because its temporary path is where the library writes.
        QString reason;
        if (!m_file.open(&reason)) throw WorkbookError(reason);
        lxw_workbook_options options{};
        // encodeName converts the path to the file system's encoding, for the library's char* API.
        m_wb = workbook_new_opt(QFile::encodeName(m_file.tempPath()).constData(), &options);
        if (!m_wb) throw WorkbookError(QStringLiteral("A munkafüzet nem hozható létre: %1").arg(path));
        bold = workbook_add_format(m_wb);
        format_set_bold(bold);
        italic = workbook_add_format(m_wb);
        format_set_italic(italic);
        text = workbook_add_format(m_wb);
        // The "@" number format makes a cell or column hold text. put writes even numeric values
        // as strings when it is given this format.
        format_set_num_format(text, "@");
        const QByteArray title = kTitle.toUtf8();
        lxw_doc_properties props{};
        // The library's property fields are plain char*, hence the cast of the UTF-8 buffer.
        props.title = const_cast<char*>(title.constData());
        workbook_set_properties(m_wb, &props);
    }
    ~Book() {
        if (m_wb) lxw_workbook_free(m_wb); // left without finish(): nothing is written
    }
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    Sheet* add(const QString& name) {
        auto s = std::make_unique<Sheet>();
        s->name = name;
        s->ws = workbook_add_worksheet(m_wb, name.toUtf8().constData());
        if (!s->ws) throw WorkbookError(QStringLiteral("A munkalap nem hozható létre: %1").arg(name));
        m_sheets.push_back(std::move(s));
        return m_sheets.back().get();
    }

    void put(Sheet* s, int row, int col, const QVariant& v, lxw_format* f = nullptr) {
        // Nulls are skipped only when no format is given. With a format the cell is still written,
        // so a header or label keeps its style.
        if (v.isNull() && !f) return;
        QString shown;
        lxw_error err = LXW_NO_ERROR;
        const auto type = v.typeId();
        // Int, LongLong and Double values become numeric cells unless the text format is asked
        // for. Everything else is written as a string cut to kMaxCellText.
        if (f != text &&
            (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double)) {
            err = worksheet_write_number(s->ws, row, col, v.toDouble(), f);
            shown = v.toString();
        } else {
            shown = v.toString().left(kMaxCellText);
            err = worksheet_write_string(s->ws, row, col, shown.toUtf8().constData(), f);
        }
        if (err != LXW_NO_ERROR)
            throw WorkbookError(
                QStringLiteral("Hiba a munkafüzet írásakor: %1").arg(QString::fromUtf8(lxw_strerror(err))));
        // Widths count the characters of a cell's longest line, and bold cells count 15 % wider: a
        // bold 10-character header counts as 11.5.
        if (s->widths.size() <= size_t(col)) s->widths.resize(col + 1, 0);
        // The longest line of the cell, a bold one a little wider.
        int longest = 0;
        for (const QString& line : shown.split(u'\n'))
            longest = std::max(longest, int(line.size()));
        s->widths[col] = std::max(s->widths[col], longest * (f == bold ? 1.15 : 1.0));
    }
    void headers(Sheet* s, int row, int firstCol, const QStringList& names) {
        for (int i = 0; i < names.size(); ++i)
            put(s, row, firstCol + i, names[i], bold);
    }

    // Columns fitted to their contents; the TAJ columns keep the text format.
    void finish(const QVector<std::pair<Sheet*, int>>& textColumns) {
        // Only columns that received a cell are sized, at their widest + 2 capped at 255. The text
        // format goes on exactly the sheet and column pairs passed in.
        for (const auto& s : m_sheets)
            for (size_t c = 0; c < s->widths.size(); ++c) {
                if (s->widths[c] <= 0) continue;
                lxw_format* f = nullptr;
                for (const auto& [sheet, col] : textColumns)
                    if (sheet == s.get() && size_t(col) == c) f = text;
                worksheet_set_column(s->ws, lxw_col_t(c), lxw_col_t(c), std::min(255.0, s->widths[c] + 2), f);
            }
        // m_wb is cleared before closing, so the destructor never frees a workbook that
        // workbook_close has already released.
        lxw_workbook* wb = m_wb;
        m_wb = nullptr;
        const lxw_error err = workbook_close(wb);
        if (err != LXW_NO_ERROR) {
            // When the close fails, the temporary file is discarded before the error is thrown.
            m_file.discard();
            throw WorkbookError(QStringLiteral("A munkafüzet nem menthető (%1): %2")
                                    .arg(QString::fromUtf8(lxw_strerror(err)), m_path));
        }
        // A write the library did not notice (a buffer flushed onto a full disk) cuts off the zip's
        // closing record.
        if (!zipComplete(m_file.tempPath()))
            m_file.setFailure(QStringLiteral("A munkafüzet nem került teljes egészében lemezre."));
        QString reason;
        // When the commit fails, its reason is thrown as a WorkbookError.
        if (!m_file.commit(&reason)) throw WorkbookError(reason);
    }

    QStringList sheetNames() const {
        QStringList n;
        for (const auto& s : m_sheets)
            n << s->name;
        return n;
    }

    lxw_format *bold = nullptr, *italic = nullptr, *text = nullptr;

  private:
    static bool zipComplete(const QString& path) {
        QFile f(path);
        // A file shorter than the 22-byte record cannot be complete.
        if (!f.open(QIODevice::ReadOnly) || f.size() < 22) return false;
        // The end-of-central-directory record: 22 bytes (the library writes no comment).
        f.seek(f.size() - 22);
        return f.read(4) == QByteArray("PK\x05\x06", 4);
    }
    QString m_path;
    SafeFile m_file;
    lxw_workbook* m_wb = nullptr;
    std::vector<std::unique_ptr<Sheet>> m_sheets;
};

} // namespace

QebCheckSelection qebCheckSelection() {
    // A key falls back to its default only when it is absent. A key that is present but blank
    // gives an empty string, and for TAJ an empty list.
    auto value = [](const QString& key, const QString& def) {
        QString v;
        return IniHasKey(kSection, key, &v) ? v.trimmed() : def;
    };
    QebCheckSelection s;
    s.first = value(QStringLiteral("kezdet"), QStringLiteral("2015.01.01."));
    s.last = value(QStringLiteral("veg"), QStringLiteral("2016.04.18."));
    // TAJ codes may be separated by commas, semicolons or whitespace: "1, 2;3" gives three codes.
    s.tajList = value(QStringLiteral("TAJ"), QString())
                    .split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
    return s;
}

QString qebCheckFileName(const QDateTime& now) {
    QString stamp = now.toString(QStringLiteral("yyyy.MM.dd. hh:mm:ss"));
    // Stripping the separators leaves the date and time as 14 digits in the form yyyyMMddhhmmss,
    // so the name contains no colons.
    stamp.remove(u':').remove(u'.').remove(u' ');
    return QStringLiteral("QEB_ellenorzes_") + stamp + QStringLiteral(".xlsx");
}

QebCheckSummary writeQebCheckWorkbook(Database& db, const QebCheckSelection& sel, const QString& path,
                                      const std::function<void(qint64, qint64)>& progress) {
    Params p{{QStringLiteral("first"), sel.first}, {QStringLiteral("last"), sel.last}};
    const QString from =
        QStringLiteral("FROM (Betegtorzs INNER JOIN Eset ON Eset.BetegID=Betegtorzs.Azonosito) "
                       "INNER JOIN VegzettBeav ON VegzettBeav.EsetID=Eset.EsetID "
                       "WHERE Eset.FelvDatum BETWEEN :first AND :last AND trim(Betegtorzs.megj)<>'' "
                       "AND Betegtorzs.TAJ IN ") +
        report::inList(QStringLiteral("t"), sel.tajList, p);
    // Counts the rows of the same join as the export, which gives the total for the progress
    // callback.
    const qint64 total = db.scalar(QStringLiteral("SELECT count(*) ") + from, p).toLongLong();

    // The fields by name, each under a column name of its own (the tables share some names).
    QStringList select;
    // Each selected column gets the alias c<n>, where n is its index, so rows.column(n) reaches it
    // even where tables share a field name such as megj.
    auto field = [&](const QString& table, const QString& name) {
        select << QStringLiteral("%1.%2 AS c%3").arg(table, name).arg(select.size());
        return int(select.size() - 1);
    };
    auto fields = [&](const QString& table, const QStringList& names) {
        QVector<int> r;
        for (const QString& n : names)
            r << field(table, n);
        return r;
    };
    const QString patient = QStringLiteral("Betegtorzs"), kase = QStringLiteral("Eset"),
                  proc = QStringLiteral("VegzettBeav");
    // The status columns are taken by their position in the table's field list, so a change in the
    // table's column order changes what is exported.
    const QStringList statusNames = db.fields(patient).mid(kStatusFirst, kStatusLast - kStatusFirst + 1);
    const int patientId = field(patient, QStringLiteral("Azonosito"));
    const QVector<int> patientIdx = fields(patient, kPatientFields);
    const QVector<int> statusIdx = fields(patient, statusNames);
    const int caseId = field(kase, QStringLiteral("EsetID"));
    const QVector<int> caseIdx = fields(kase, kCaseFields);
    const QVector<int> procIdx = fields(proc, kProcFields);
    const int taj = patientIdx[0];
    // A patient's cases follow each other (patients sharing an identifier are kept apart by their
    // id), and a case's procedures: cases of one day are kept apart by their time and id.
    Statement rows(db, QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + u' ' + from +
                           QStringLiteral(" ORDER BY Betegtorzs.TAJ, Betegtorzs.Azonosito, Eset.FelvDatum, "
                                          "Eset.FelvIdo, Eset.EsetID, "
                                          "VegzettBeav.BeavID"));
    rows.bind(p);
    const QStringList screeningFields = db.fields(QStringLiteral("Szures"));
    const QString screeningSql = QStringLiteral("SELECT %1 FROM Szures WHERE EsetID=:id")
                                     .arg(screeningFields.join(QStringLiteral(", ")));

    Book book(path);
    Sheet* status = book.add(kStatusSheet);
    Sheet* screening = book.add(kScreeningSheet);
    Sheet* cases = book.add(kCasesSheet);
    // Column 0 of the status and screening sheets and column 1 of each cases sheet hold the TAJ,
    // and finish gives these columns the text format. nextRow appends its continuation sheets to
    // this list.
    QVector<std::pair<Sheet*, int>> textColumns{{status, 0}, {screening, 0}, {cases, 1}};
    int continuation = 1;
    // The next row of the cases sheet, on a new sheet once this one is full.
    auto nextRow = [&] {
        // Rows count from 0, so a sheet takes kQebCheckSheetRows rows before "Paciensek-esetek-2",
        // "-3" and so on follow. A patient's or case's block may be split across two sheets.
        if (cases->row >= kQebCheckSheetRows) {
            cases = book.add(kCasesSheet + u'-' + QString::number(++continuation));
            textColumns.push_back({cases, 1});
        }
        return cases->row++;
    };

    QebCheckSummary summary;
    QVariant lastPatient, lastCase;
    bool screeningHeader = false;
    while (rows.step()) {
        // The TAJ is read as text, so the text cell keeps it exactly as stored.
        const QVariant tajValue = rows.column(taj).toString();
        // A change of patient id opens a patient block. Resetting lastCase makes sure the next row
        // also opens a case block.
        if (rows.column(patientId) != lastPatient) {
            lastPatient = rows.column(patientId);
            lastCase = QVariant();
            ++summary.patients;
            // The status headers are written when the first patient appears, from column 1 beside
            // the TAJ, so an export with no rows leaves this sheet blank.
            if (status->row == 0) {
                book.headers(status, 0, 1, statusNames);
                status->row = 1;
            }
            book.put(status, status->row, 0, tajValue, book.text);
            for (int i = 0; i < statusIdx.size(); ++i)
                book.put(status, status->row, 1 + i, rows.column(statusIdx[i]));
            ++status->row;

            int r = nextRow();
            book.put(cases, r, 0, QStringLiteral("Paciens adatok:"));
            book.headers(cases, r, 1, kPatientHeaders);
            r = nextRow();
            for (int i = 0; i < patientIdx.size(); ++i)
                book.put(cases, r, 1 + i, i == 0 ? tajValue : rows.column(patientIdx[i]),
                         i == 0 ? book.text : nullptr);
            book.put(cases, nextRow(), 0, QStringLiteral("Megjelenések:"), book.italic);
        }
        if (rows.column(caseId) != lastCase) {
            lastCase = rows.column(caseId);
            int r = nextRow();
            book.headers(cases, r, 1, kCaseHeaders);
            r = nextRow();
            for (int i = 0; i < caseIdx.size(); ++i)
                book.put(cases, r, 1 + i, rows.column(caseIdx[i]));
            r = nextRow();
            book.put(cases, r, 2, QStringLiteral("Mejelenéshez tartozó kezelések:"));
            book.headers(cases, r, 3, kProcHeaders);

            // Screening rows are fetched once per case. The first two fields of the Szures table
            // are left out of both the header and the rows, so field c lands in column c − 1.
            const Query sz = db.select(screeningSql, {{QStringLiteral("id"), lastCase}});
            // The header is written only once, for the first case that has screening rows.
            if (!sz.isEmpty() && !screeningHeader) {
                book.headers(screening, 0, 1, screeningFields.mid(2));
                screening->row = 1;
                screeningHeader = true;
            }
            for (int i = 0; i < sz.size(); ++i, ++screening->row) {
                book.put(screening, screening->row, 0, tajValue, book.text);
                for (int c = 2; c < screeningFields.size(); ++c)
                    book.put(screening, screening->row, c - 1, sz.value(i, c));
            }
        }
        // Every joined row is one procedure line, written from column 3 under the case's procedure
        // headers.
        const int r = nextRow();
        for (int i = 0; i < procIdx.size(); ++i)
            book.put(cases, r, 3 + i, rows.column(procIdx[i]));
        ++summary.resultRows;
        // Progress reports the rows done out of the count taken before the loop.
        if (progress) progress(summary.resultRows, total);
    }
    // The names are collected before finish; if finish throws, no summary is returned.
    summary.sheets = book.sheetNames();
    book.finish(textColumns);
    return summary;
}

} // namespace zk::stat
