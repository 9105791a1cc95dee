#pragma once
// The fund's code tables: the fixed refreshes R1-R5 that the structure upgrade triggers, the
// procedure descriptions from the rulebook beside the program, and the one-time import of the
// large master tables from a new-master database chosen by the user.
//
// The values of every refresh are data files in tableFilesDir() (refresh-*.tsv, Allampolgar.tsv);
// the rulebook "szabalykonyv.mdb" and the new-master file "ujtorzs.mdb" are plain SQLite files
// that are attached under a bound path.

#include "data/db.h"
#include "data/tablefile.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace zk {

// Progress of long structure work: percent 0-100 and whether the progress group is shown.
using ProgressFn = std::function<void(int percent, bool visible)>;

// Keeps the visibility of the progress group between calls, so that a routine that only moves
// the bar does not show a hidden group.
class ProgressSink {
  public:
    explicit ProgressSink(ProgressFn fn = {}) : m_fn(std::move(fn)) {}
    void show(int percent); // makes the group visible at percent
    void set(int percent);  // moves the bar; visibility unchanged
    void hide();
    bool visible() const { return m_visible; }

  private:
    void emitNow();
    ProgressFn m_fn;
    bool m_visible = false;
    int m_percent = 0;
};

enum class CodeRefresh { R1, R2, R3, R5 };

// FOGBEAV fields a refresh writes; the upgrade runs a refresh only once all of them exist.
QStringList refreshFields(CodeRefresh which);
// Applies a procedure-code refresh to FOGBEAV in one transaction. Codes missing from the
// surgery's table are left alone. R5 moves the bar from 1 to 100 and hides the group at its end.
// A field the table lacks is an error, or passed over when skipMissingFields.
void applyCodeRefresh(CodeRefresh which, ProgressSink& progress, bool skipMissingFields = false);
// Rebuilds the country table from Allampolgar.tsv and moves patients from GFR to DEU.
void refreshCountries(ProgressSink& progress);

// A shipped data file of tableFilesDir() (name with extension). Throws DbError when unreadable.
TableFile shippedTable(const QString& fileName);

// "szabalykonyv.mdb" in the program directory.
QString rulebookPath();
// Refills the procedure descriptions from the rulebook. Nothing happens when the file is absent,
// TB214 is missing or its description is current. A file that is not a rulebook database shows
// a message and returns false; engine errors of the update itself are thrown.
bool RulebookRefresh();

// Imports the master tables from a new-master database when "Utcak" and "QEB_GyTorzs" are both
// missing: asks, lets the user choose the file, copies the tables in one transaction (all or
// nothing) and reports. False when the user declines or the import fails (messages shown).
bool MasterImport();

} // namespace zk
