#pragma once
// The statements of the statistics window, built from its choices with every code and date bound,
// and the rules that decide whether "Lekérdezés indítása" may run.

#include "data/db.h"
#include "stat/statparams.h"

#include <QString>

namespace zk::stat {

// The statistics of the window by their number.
enum Statistic {
    kNone = 0,
    kMonthly = 1,       // "Havi összesítő"
    kSummaryList = 2,   // "Összesített lista "
    kAnnual = 3,        // "Éves/havi összesítő (OSAP 2093)"
    kOutpatientLog = 4, // "Fogorvosi ambuláns napló"
    kMinimumTime = 6,   // "Minimum-idők"
    kInsuranceLog = 7,  // "Online jogviszony és TAJ ellenőrzés"
    kCareHistoryLog = 8,
    kScreening = 9,
    kQebCheck = 10, // "QEB ellenőrzés"
};

inline const QString kOneSurgeryText = QStringLiteral("A jelentéshez csak egy rendelő választható ki!");
inline const QString kOneSurgeryCaption = QStringLiteral("Hibás jelentés paraméterek");
inline const QString kQueryFailedText = QStringLiteral("A lekérdezés futtatása nem sikerült!");
inline const QString kNoResultText = QStringLiteral("A lekérdezés nem adott vissza eredményt!");
inline const QString kQueryCaption = QStringLiteral("Hibás lekérdezés paraméter!!");

// What one building of the statement decided.
struct StatStatement {
    bool runnable = false;          // "Lekérdezés indítása" enabled (before the window's own checks)
    bool settings = false;          // "Beállítások" enabled
    bool oneSurgeryWarning = false; // the warning is shown and the start stays disabled
    QString sql;                    // empty for the statistics that run without one (3, 6, 10)
    Params params;
};

inline const QString kNoInstitution = QStringLiteral("Nincs kiválasztva");
inline const QString kNoTalveUser = QStringLiteral("Nincs kiválasztva!");

// The TALVE user list of an institution: kNoTalveUser, then the TALVE users of its current rows.
QStringList talveUserItems(Database& db, const QString& code, const QString& name);

// The institution preset by the setting Database/defaultIntezet (characters 1-4 an institution
// code, 5-54 a TALVE user): the list entry "kod nev" of the current institution with that code and
// TALVE user, or empty when there is none.
struct DefaultInstitution {
    QString item;
    QString talveUser;
};
DefaultInstitution defaultInstitution(Database& db, const QString& setting);

// The TAJ narrows the log statistics only when it holds nine characters after trimming.
QString tajFilter(const QString& taj);
// "yyyy.mm.dd. - yyyy.mm.dd." (the idoszak parameter of the prints).
QString periodText(const QDate& start, const QDate& end);

// Builds the chosen statistic's statement. The stop rules leave runnable false: no statistic, end
// before start, the monthly summary over more than one month, an empty doctor, surgery or category
// list. The annual summary needs exactly one 9-character surgery and the minimum times a first
// surgery of 9 characters, else oneSurgeryWarning. The QEB check export is runnable whatever the
// other choices are.
StatStatement buildStatement(int statistic, const StatParams& p);

// Runs a built statement. On the file engine the sorts of the month's statements outgrow the
// default page cache and would spill into temporary files; the run gets a larger cache, given back
// afterwards.
// Throws DbError as the engine does.
Query runStatement(Database& db, const StatStatement& st);

} // namespace zk::stat
