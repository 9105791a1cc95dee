#pragma once
// The procedures of the open case as the case window edits them: the case procedure list, the
// selected list of the tab "Tevékenységek", the procedure unit table and the patient history.
// Every way a row gets into the case goes through here: codes, macros, the tooth window, loading a
// saved case, quick correction, and the diagnoses of the tab "BNO".

#include "care/rowchecks.h"
#include "data/db.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

namespace zk {

// One entry of the selected list ("Kiválasztott beavatkozások").
struct SelectedEntry {
    QString kod;
    int mennyiseg = 1;
    int pont = 0;
    QString nev;
};

// One entry of the tooth window's list.
struct ToothEntry {
    QString kod;
    int mennyiseg = 1;
    QString fogszam;
    QString felszin;
    int pont = 0;
    QString nev;
};

// Surfaces in box order: Mesialis, Occlusalis, Distalis, Buccalis, Lingualis, Palatinalis.
inline const QStringList kSurfaceNames{QStringLiteral("Mesialis"),  QStringLiteral("Occlusalis"),
                                       QStringLiteral("Distalis"),  QStringLiteral("Buccalis"),
                                       QStringLiteral("Lingualis"), QStringLiteral("Palatinalis")};
using SurfaceTicks = std::array<bool, 6>;
// Felszin text of the ticked boxes, first letters in box order ("MD", never "DM").
QString surfaceText(const SurfaceTicks& ticks);
// Boxes whose first letter occurs in the Felszin text.
SurfaceTicks surfaceTicks(const QString& felszin);

// Tooth numbering.
bool isToothNumber(const QString& label); // two digits
// "15" -> "55" (first digit + 4 when it is 4 or less); other labels unchanged.
QString deciduousOf(const QString& tooth);
// "55" -> "15" (first digit - 4 when it is more than 4); other labels unchanged.
QString permanentOf(const QString& tooth);
// Caption of the tooth window for a label ("15 számú fog kezelése", "3. kvadráns kezelése" …).
QString toothCaption(const QString& label);
// The tooth the window edits: a quadrant label "Q3" is remembered as "3".
QString rememberedTooth(const QString& label);

// Quick correction: the tooth number list (positions 0 to 70).
const QStringList& correctionToothItems();
// Position after switching the tooth kind: deciduous moves 7..38 on by 32, permanent 39.. back.
int switchToothPosition(int position, bool deciduous);

class CaseEntry {
  public:
    QVector<ProcedureRow> rows;      // the case procedure list, in list order
    QVector<SelectedEntry> selected; // mirrors the rows without tooth marking
    UnitTable units;
    PatientHistory history;

    // Empties the list, the selected list and the unit table (a case is started or loaded).
    void clear();
    // Rebuilds the unit table; nothing when the list is empty. Returns the units left out.
    int rebuildUnits();

    // Tab "Tevékenységek": adds the code of row `codeRow` of the open code list with the quantity
    // list's position (1-9; anything else means 1), then rebuilds the unit table.
    void addCode(const Query& codes, int codeRow, int quantityPosition);
    // "Hozzáad" is enabled while the highlighted code is not in the selected list.
    bool addEnabled(const QString& highlightedCode) const;
    // "Elvesz": removes every entry and every row of the entry's code. The unit table is not rebuilt.
    void removeSelected(int entry);

    // Macros. Applying adds a row per macro row of the name in table order; the unit table is
    // not rebuilt. False when the name has no rows.
    bool applyMacro(const QString& name, Database& db = Database::main());
    void removeMacro(const QString& name, Database& db = Database::main());

    // Diagnoses.
    void setBno(int row, const QString& bno);
    void bnoForAll(const QString& bno); // rows without BNO only
    void clearAllBno();

    // Tooth window: the rows of a tooth (with its deciduous counterpart), quadrant or jaw.
    QVector<ToothEntry> toothEntries(const QString& label) const;
    // Confirming the tooth window for the remembered tooth. True when the list is not empty
    // afterwards (the unit table was rebuilt and the code list's position is to be remembered).
    bool confirmTooth(const QString& tooth, const QVector<ToothEntry>& entries, const Query& codes);

    // Quick correction of one row: quantity, tooth and surface; false when the code is unknown.
    bool correctRow(int row, int quantity, const QString& tooth, const QString& surface,
                    Database& db = Database::main());
    // "Tétel törlése": the row and the last selected entry of its code.
    void deleteRow(int row);

    // Loads the saved procedures of a case (and the patient's history); selected list filled from
    // the rows whose code has no tooth marking; the unit table rebuilt. False without rows.
    bool loadCase(qlonglong caseId, qlonglong patientId, Database& db = Database::main());

    int findRow(const QString& kod, const QString& fogszam, const QString& felszin) const;
};

} // namespace zk
