#pragma once
// The rules of the master tables kept by the master data window: the list statements, the save
// checks with their messages, the values the default boxes write, the writing of a row and the
// deleted flag, the users' passwords and the predefined activities (macros). The windows only
// show and collect; everything here is reachable without them.

#include "data/db.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zk::md {

// Captions of the save checks' messages.
inline const QString kSaveError = QStringLiteral("Hiba a rögzítéskor");

// One master table the window lists and edits row by row (pages 1-3, 9, 10, 12).
struct TableDef {
    int page;
    QString table;
    QString orderBy;
    QString nameField;    // shown in the caption and the delete question
    QString deletePhrase; // "ezt a rendelőt : " …; empty: no name in the question
};
const TableDef* tableDef(int page); // nullptr for pages that are no such table

// True when a row of the list has these (trimmed, case-sensitive) values.
bool listHolds(const Query& list, const QVariantMap& values);

// "Biztosan törli ezt a rendelőt : Név ?" and its kin.
QString deleteQuestion(int page, bool restore, const QString& name);

// Save checks: the message of the first failed check, "" when the row may be written.
struct Surgery {
    QString kod, nev, kotet, oraszam;
    QChar ellszint; // 'A', 'S', 'T', 'E' or null
};
QString checkSurgery(const Surgery& s, bool newMode, const Query& list);
QVariantMap surgeryFields(const Surgery& s, bool newMode);
// Database/defaultRendelo for a ticked box: the code followed by the kötet unless that is "0".
QString defaultSurgeryValue(const QString& kod, const QString& kotet);

QString checkReferrer(const QString& kod, const QString& nev, bool newMode, const Query& list);
QString checkDoctor(const QString& kod, const QString& nev, bool newMode, const Query& list);
QString checkPostCode(const QString& irszam, const QString& telepules, bool newMode,
                      const QStringList& listedCodes);

struct Institution {
    QString kod, nev, cim, adoszam, talveU, talveP, prxyHost, prxyUser, prxyPass, mailSrv, mailUsr, mailPw;
    bool mailEnable = false;
};
QString checkInstitution(Database& db, const Institution& i, bool newMode);
QVariantMap institutionFields(const Institution& i);

struct UserEdit {
    QString user, password, repeat;
    bool downloadPw = false;
};
QString checkUser(const UserEdit& u, const QString& currentUser, bool newMode, const Query& list);
// The row's fields; the password is stored as its salted hash.
QVariantMap userFields(const UserEdit& u);
// The administrator's row can be neither deleted nor restored.
bool userDeletable(const QString& user);

QString checkPrescription(const QString& plainText);

// Predefined activities.
struct MacroCheck {
    QString text, caption; // empty text: accepted
};
MacroCheck checkMacroName(const QString& name, const QStringList& existingNames);
// First letters of the ticked surfaces in the order M, O, D, B, L, P.
QString surfaceLetters(bool m, bool o, bool d, bool b, bool l, bool p);
struct MacroStep {
    QString name, code, bno, tooth, key;
    int quantity = 0; // nothing chosen in the quantity list; written as 1
    QString surfaces;
};
MacroCheck checkMacroStep(const MacroStep& s);

// Sharing mode of the users' data (Database/sharing): "1", "2" or "3".
QString sharingMode();
void setSharingMode(const QString& mode);

// What a new surgery still lacks before a case can be recorded: the message naming the pages that
// fix it, "" when a surgery, a doctor and an institution exist.
QString setupGuidance(Database& db);

// Every statement on the master tables: the pages' lists, the writing of a row and its deleted
// flag, the code lists with their orders, the post codes and their streets, the predefined
// activities. The pages check with the functions above and write through here.
class MasterStore {
  public:
    explicit MasterStore(Database& db = Database::main()) : m_db(db) {}

    // The list of a page: every column and the row's rowid as "rid". Deleted rows are left out
    // while hideDeleted holds.
    Query loadList(int page, bool hideDeleted) const;
    // Writes the fields into a new row (rid 0) or the row rid; returns the rid written. Field
    // names come from the program, values are bound.
    qlonglong writeRow(const QString& table, qlonglong rid, const QVariantMap& fields);
    // Inverts the deleted flag of the row.
    void toggleDeleted(const QString& table, qlonglong rid);

    void addMacroStep(const MacroStep& s);
    QStringList macroNames() const;
    // The key leaves every other activity (a single blank remains there) and goes to every step
    // of this one.
    void assignFunctionKey(const QString& name, const QString& key);
    void deleteMacro(const QString& name);

    // Procedure codes in the order of "kod" or "nev" (any other text reads as "kod").
    Query procedures(const QString& orderField) const;
    Query categories() const;
    // Diagnoses in code order; only the live ones while liveOnly.
    Query diagnoses(bool liveOnly) const;
    Query citizenships() const;
    // Code and name of every procedure code, of every live diagnosis (for the choice lists).
    Query procedureCodes() const;
    Query liveDiagnosisCodes() const;
    Query postCodes() const;
    Query streets(const QString& irszam) const;
    Query macroSteps(const QString& name) const;
    void deleteMacroStep(const QVariant& rid);

  private:
    Database& m_db;
};

} // namespace zk::md
