/*
 * Builds the folder paths and file names of the monthly report from the home path, the month and
 * the fund code. It also holds small helpers for the report window: the default period, the
 * correction-month choices and their check, splitting list entries, padding fixed-pitch lines and
 * binding IN lists.
 */
#include "reporting/reportcommon.h"

#include "data/appstate.h"
#include "data/safefile.h"

#include <QRegularExpression>

namespace zk::report {

QString reportFolder() {
    return AppState::instance().homePath(QStringLiteral("Jelentesek"));
}
QString monthFolder(const QString& month) {
    return reportFolder() + u'/' + month;
}
QString listFolder(const QString& month) {
    return monthFolder(month) + QStringLiteral("/Kisero");
}
// The folders are made parent first. Each && stops at the first failure, so error holds that
// step's reason and no deeper folder is tried.
bool makeMonthFolder(const QString& month, bool lists, QString* error) {
    return makePrivateDir(reportFolder(), error) && makePrivateDir(monthFolder(month), error, true) &&
           (!lists || makePrivateDir(listFolder(month), error, true));
}

QString reportFileName(ReportType type, const ReportId& id) {
    // The month is YYYYMM, so characters 5–6 are the month: code "A123" with month "202403" gives
    // "FA12303.txt".
    const QString mm = id.month.mid(4, 2);
    switch (type) {
    case ReportType::Performance:
        return QStringLiteral("F") + id.code + mm + QStringLiteral(".txt");
    case ReportType::Statistics:
        return QStringLiteral("F") + id.code + mm + QStringLiteral("_AEEK.txt");
    case ReportType::International:
        return QStringLiteral("ZEL") + id.code + QStringLiteral(".INT");
    }
    // Reached only by a value outside the enum; an empty name then fails validFileName in the
    // writer.
    return {};
}

QString listFileBase(const ReportId& id) {
    return QStringLiteral("FKJ") + id.code + id.month.mid(4, 2);
}

QStringList listFileExtensions() {
    return {QStringLiteral(".txt"), QStringLiteral(".pdf"), QStringLiteral(".html"), QStringLiteral(".rtf")};
}

QString reportMonthOf(const QDate& end) {
    return end.toString(QStringLiteral("yyyyMM"));
}

std::pair<QDate, QDate> defaultPeriod(const QDate& today) {
    // Today 2024-03-15 gives 2024-02-01 and, through 28 added days, 2024-02-29. A January date
    // rolls back to December of the year before.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
    return {first, first.addDays(first.daysInMonth() - 1)};
}

QStringList correctionMonthChoices(const QDate& start) {
    QStringList out;
    int y = start.year(), m = start.month();
    for (int i = 0; i < 6; ++i) {
        // The month is stepped back before it is added, so the start month itself is never
        // offered. A start of 2024-02 gives "2024.01", "2023.12" … "2023.08".
        if (--m == 0) {
            m = 12;
            --y;
        }
        out << QStringLiteral("%1.%2").arg(y, 4, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
    }
    return out;
}

bool correctionMonthAllowed(const QString& month, const QDate& start) {
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}\\.[0-9]{2}$"));
    if (!form.match(month).hasMatch() || !start.isValid()) return false;
    // The pattern checks only the shape: "2024.13" passes it, but fromString then gives an invalid
    // date and the result is false.
    const QDate first = QDate::fromString(month + QStringLiteral(".01"), QStringLiteral("yyyy.MM.dd"));
    return first.isValid() && first < QDate(start.year(), start.month(), 1);
}

QString itemCode(const QString& item, int width) {
    // Item "123 Name" with width 5 gives "123 N", cut at the space to "123".
    return item.left(width).section(u' ', 0, 0);
}

std::pair<QString, QString> institutionFromItem(const QString& item) {
    return {item.left(4).trimmed(), item.mid(4, 65).trimmed()};
}

void padLine(QString& line, int width) {
    // Trailing spaces are stripped first, so "ab   " with width 4 becomes "ab  ", not "ab   ".
    while (!line.isEmpty() && line.back() == u' ')
        line.chop(1);
    if (line.size() < width) line += QString(width - line.size(), u' ');
}

// Prefix "d" with values {x, y} gives "(:d0,:d1)" and adds d0=x and d1=y to params. The prefix
// must not collide with other parameter names in the same statement.
QString inList(const QString& prefix, const QStringList& values, Params& params) {
    if (values.isEmpty()) return QStringLiteral("(NULL)");
    QStringList names;
    for (int i = 0; i < values.size(); ++i) {
        const QString n = prefix + QString::number(i);
        names << u':' + n;
        params.push_back({n, values[i]});
    }
    return u'(' + names.join(u',') + u')';
}

} // namespace zk::report
