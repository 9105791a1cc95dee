#pragma once
// The rules of the master tables kept by the master data window: the list statements, the save
// checks with their messages, the values the default boxes write, the writing of a row and the
// deleted flag, the users' passwords and the predefined activities (macros). The windows only
// show and collect; everything here is reachable without them, and a save hands back a verdict
// (the failed check naming its field) for the window to show.

#include "data/db.h"
#include "data/verdict.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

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

// Save checks: the first failed check as an error (caption kSaveError) naming the field it is
// about, nothing when the row may be written.
struct Surgery {
    QString kod, nev, kotet, oraszam;
    QChar ellszint; // 'A', 'S', 'T', 'E' or null
};
Verdict checkSurgery(const Surgery& s, bool newMode, const Query& list);
QVariantMap surgeryFields(const Surgery& s, bool newMode);
// Database/defaultRendelo for a ticked box: the code followed by the kötet unless that is "0".
QString defaultSurgeryValue(const QString& kod, const QString& kotet);

// The text of a check's first error, "" when it passed.
QString failure(const Verdict& v);

struct Referrer {
    QString kod, nev, cim;
};
Verdict checkReferrer(const QString& kod, const QString& nev, bool newMode, const Query& list);
struct Doctor {
    QString kod, nev;
    bool fiktiv = false;
};
Verdict checkDoctor(const QString& kod, const QString& nev, bool newMode, const Query& list);
struct PostCode {
    QString irszam, telepules, utca;
};
Verdict checkPostCode(const QString& irszam, const QString& telepules, bool newMode,
                      const QStringList& listedCodes);

struct Institution {
    QString kod, nev, cim, adoszam, talveU, talveP, prxyHost, prxyUser, prxyPass, mailSrv, mailUsr, mailPw;
    bool mailEnable = false;
};
Verdict checkInstitution(Database& db, const Institution& i, bool newMode);
QVariantMap institutionFields(const Institution& i);

// The user's typed fields; "repeat" names the second password in a finding.
struct UserEdit {
    QString user, password, repeat;
    bool downloadPw = false;
    bool auditLog = false; // may read the change log
};
Verdict checkUser(const UserEdit& u, const QString& currentUser, bool newMode, const Query& list);
// The row's fields; the password is stored as its salted hash.
QVariantMap userFields(const UserEdit& u);
// The administrator's row can be neither deleted nor restored.
bool userDeletable(const QString& user);

Verdict checkPrescription(const QString& plainText);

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
// A row saved by a page.
struct Saved {
    Verdict verdict;     // the failed check, or the write that failed (an error naming no field)
    bool passed = false; // the checks passed and the row was written or tried
    qlonglong rid = 0;   // the row written; 0 when none was
};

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

    // A page's row checked and written: rid 0 is a new row, any other the row modified; a new
    // code is a duplicate of the rows the page lists (the live ones only while liveOnly).
    Saved saveSurgery(const Surgery& s, qlonglong rid, bool liveOnly);
    Saved saveReferrer(const Referrer& r, qlonglong rid, bool liveOnly);
    Saved saveDoctor(const Doctor& d, qlonglong rid, bool liveOnly);
    Saved saveInstitution(const Institution& i, qlonglong rid);
    Saved saveUser(const UserEdit& u, const QString& currentUser, qlonglong rid, bool liveOnly);
    // The text as stored (rich text); plainText is what the check reads.
    Saved savePrescription(const QString& text, const QString& plainText, qlonglong rid);
    // The post code with its street, in one transaction: the street typed goes to the street
    // streetRid of a modified post code, or becomes a new street of the post code where none is
    // chosen (an empty one is not written).
    Saved savePostCode(const PostCode& p, qlonglong rid, qlonglong streetRid);
    // The diagnosis recommended for the procedure code of the row ("" for none).
    Saved saveRecommendation(qlonglong rid, const QString& bno);

    // The step checked and added; its verdict ends with the notice of the step added.
    Verdict addMacroStep(const MacroStep& s);
    QStringList macroNames() const;
    // The key leaves every other activity (a single blank remains there) and goes to every step
    // of this one.
    void assignFunctionKey(const QString& name, const QString& key);
    void deleteMacro(const QString& name);

    // Procedure codes in the order of "kod" or "nev" (any other text reads as "kod").
    Query procedures(const QString& orderField) const;
    Query categories() const;
    // Code and description of every payment category, in code order (for the choice lists).
    Query categoryCodes() const;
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
    Saved checkedWrite(const QString& table, qlonglong rid, const Verdict& checked,
                       const std::function<QVariantMap()>& fields);
    Database& m_db;
};

} // namespace zk::md
