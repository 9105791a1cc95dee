#pragma once
// The annual (or monthly) summary of dental specialist care: which procedure codes count in which
// numbered field of the form (kept in FOGBEAV.Evesstat for the adult group, 3-20, and
// FOGBEAV.Evesstat_7G for the child group, 23-27), the editing state of the settings window, and
// the computation of the 29 printed fields.

#include "data/db.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace zk::stat {

inline constexpr int kSlotsPerField = 5;

// The assignable fields in the settings window's order; saving walks them in this order, so a
// code that stands in two fields of one group keeps the later one.
const QVector<int>& summaryFields();
QString fieldHint(int field); // what the field counts; "" for a number without a field
inline bool isAdultField(int field) {
    return field <= 20;
}

// The colour a code button shows: where the code counts.
enum class CodeColour { None, Adult, Child, Both };

struct CodeInfo {
    QString kod;
    QString nev;
};

// What the settings window edits: the code buttons and the five slots of every field.
class SummaryAssignment {
  public:
    // The window's starting state from the procedure codes valid after 2008.05.31, ordered by
    // code. Assignments that do not fit (a sixth code of a field, a number without a field) are
    // listed in notShown.
    static SummaryAssignment load(Database& db);

    // Adds a code button and shows its stored assignments (0 = none).
    void addCode(const CodeInfo& code, int evesstat, int evesstat7g);
    const QVector<CodeInfo>& codes() const { return m_codes; }
    bool hasCode(const QString& kod) const { return m_index.contains(kod); }
    QStringList notShown() const { return m_notShown; }

    bool hasField(int field) const { return m_slots.contains(field); }
    QStringList slots(int field) const { return m_slots.value(field); } // five entries, "" = empty
    bool full(int field) const;
    // Puts code into the first empty slot; false when the field is full or unknown.
    bool add(int field, const QString& kod);
    // A code dropped on a slot: replaces what stood there, then the field is tidied. Refused
    // (false) for a full field, an unknown field or slot, or a code without a button.
    bool drop(int field, int slot, const QString& kod);
    // A slot dropped out of its field: emptied, then the field is tidied.
    bool clear(int field, int slot);
    // Keeps the first occurrence of each code and moves the codes up to the top slots.
    void tidy(int field);

    CodeColour colour(const QString& kod) const;

    // Field of each group per code as saving stores it (later field in the window's order wins).
    struct Stored {
        int evesstat = 0;
        int evesstat7g = 0;
    };
    QMap<QString, Stored> toStore() const;

  private:
    QVector<CodeInfo> m_codes;
    QHash<QString, int> m_index;
    QMap<int, QStringList> m_slots;
    QStringList m_notShown;
};

// Writes the assignment: every code's fields cleared, then the slots' codes set, all in one
// transaction. A code missing from the table is skipped. Returns the colours as stored.
QHash<QString, CodeColour> saveAssignment(Database& db, const SummaryAssignment& a);
CodeColour storedColour(int evesstat, int evesstat7g);

// The period, the one surgery and the doctors of the summary, as the statistics window chose them.
struct SummaryRequest {
    QString start, end; // dotted dates
    QStringList surgeries;
    QStringList doctors;
};

// The printed values: fields 1-29 (absent = printed empty), the title, the surgery code and name.
struct SummaryResult {
    QMap<int, QString> fields;
    QString cim;
    QString antszkod;
    QString adatszolgaltato;
};

// Runs the summary's statements; progress(0..12) after each step. Throws DbError.
SummaryResult computeSummary(Database& db, const SummaryRequest& r,
                             const std::function<void(int)>& progress = {});
inline constexpr int kSummarySteps = 12;

} // namespace zk::stat
