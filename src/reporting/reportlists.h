#pragma once
// The report window's printed lists: the accompanying list of the report ("Kísérőjegyzék"), kept
// as files in the month's list folder, and the preliminary error list ("Hibalista").

#include "reporting/reportcommon.h"

#include <QString>

class QWidget;
class QProgressBar;

namespace zk::report {

// Prints the list and leaves FKJccccMM.pdf/.html/.txt/.rtf in the Kisero folder of the month. tolig
// is the period text; kezdo and zaro the dotted start and end (international list).
bool Kisero(QWidget* parent, ReportType type, const ReportId& id, const QString& intnev, const QString& tolig,
            const QString& kezdo = QString(), const QString& zaro = QString());

// The notice, the check with the progress bar (a window of its own when none is given) and the
// printed list headed by the institution's name and the month, or "Az ellenőrzés nem talált hibát!".
bool Hibalista(QWidget* parent, const QString& intnev, const QString& month, bool insuranceWatch,
               QProgressBar* bar = nullptr);

} // namespace zk::report
