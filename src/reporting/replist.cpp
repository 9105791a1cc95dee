#include "reporting/replist.h"

#include "data/appstate.h"
#include "data/codepage.h"
#include "data/ini.h"
#include "data/ui.h"

#include <QFile>
#include <QFileInfo>

namespace zk::report {

namespace {

struct RepField {
    const char* name;
    int from; // 1-based first character; 0: not in the file
    int width;
};

// The import table's fields and where each one stands in a line.
const RepField kFields[] = {
    {"IDOSZAK", 1, 6},   {"SZEKOD", 7, 9},     {"KUKOD", 41, 9},     {"ORVKOD", 16, 5},
    {"NAPLO", 21, 8},    {"KEDAT", 29, 8},     {"KEIDO", 37, 4},     {"ALLAMP", 74, 3},
    {"TAJ", 64, 9},      {"AZ_TIP", 73, 1},    {"SZUL", 77, 8},      {"TERKAT", 104, 2},
    {"VIZITDIJ", 0, 2},  {"VIZITDIJFM", 0, 2}, {"KFJ", 86, 2},       {"KFFJ", 88, 6},
    {"TEVKOD", 99, 5},   {"TEVDB", 0, 2},      {"BNO", 94, 5},       {"TPBEKOD", 114, 1},
    {"KEBVDAT", 115, 8}, {"HIBAKOD", 0, 3},    {"BORV_AZON", 50, 5}, {"BADAT", 55, 9},
    {"RTERDIJ", 106, 6}, {"NEM", 85, 1},       {"ELSZNYIL", 112, 2},
};
constexpr int kFlags = 23;
constexpr int kFirstFlag = 123;
constexpr int kLineStep = 146; // 145 characters and the line end, as the progress counts

} // namespace

const QStringList& repColumns() {
    static const QStringList columns = [] {
        QStringList c;
        for (const RepField& f : kFields)
            c << QLatin1String(f.name);
        for (int i = 1; i <= kFlags; ++i)
            c << QStringLiteral("hiba%1").arg(i);
        return c;
    }();
    return columns;
}

QVector<QVariant> repRow(const QString& line) {
    QVector<QVariant> row;
    row.reserve(repColumns().size());
    for (const RepField& f : kFields)
        row << (f.from == 0 ? QVariant() : QVariant(line.mid(f.from - 1, f.width)));
    for (int i = 0; i < kFlags; ++i)
        row << QVariant(line.mid(kFirstFlag - 1 + i, 1));
    return row;
}

RepImport importRepFile(const QString& path, Query* table, const Progress& progress) {
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile()) {
        MyMessage(QStringLiteral("Érvénytelen file-struktúra vagy nem létező file!"), mkError, mbOk,
                  QStringLiteral("Hiba a file név megadásakor"));
        return RepImport::NoFile;
    }
    QFile file(path);
    QVector<QVector<QVariant>> rows;
    const qint64 size = QFileInfo(path).size();
    bool ok = file.open(QIODevice::ReadOnly);
    qint64 done = 0;
    while (ok && !file.atEnd()) {
        QByteArray line = file.readLine();
        if (file.error() != QFileDevice::NoError) {
            ok = false;
            break;
        }
        if (line.endsWith('\n')) line.chop(1);
        if (line.endsWith('\r')) line.chop(1);
        rows.append(repRow(fromCp1250(line)));
        done += kLineStep;
        if (progress) progress(qMin(done, size), size);
    }
    *table = Query(repColumns(), rows);
    if (!ok) {
        MyMessage(QStringLiteral("Hiba a hibalista file olvasásakor!\n") + file.errorString(), mkError, mbOk,
                  QStringLiteral("File olvasási hiba!"));
        return RepImport::ReadError;
    }
    return RepImport::Done;
}

QString repInstitutionText() {
    const AppState& s = AppState::instance();
    if (s.institutionCode.isEmpty() && s.institutionName.isEmpty()) return {};
    return s.institutionCode + u'-' + s.institutionName;
}

QString errorCodePageUrl() {
    return IniRead(QStringLiteral("Egyeb"), QStringLiteral("REP_hibakod_url")).trimmed();
}

} // namespace zk::report
