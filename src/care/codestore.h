#pragma once
// The master lists the case window and its companions read: procedure codes by what they fit,
// diagnoses, the diagnosis each code suggests, prescription texts and the macros' function keys.
// A window names the list it wants (a CodeList value) and gets rows back; the statements stay here.

#include "data/db.h"

#include <QString>
#include <optional>

namespace zk {

// Which procedure codes a list holds.
struct CodeList {
    enum class Kind {
        NoTooth,  // valid after 31 May 2008 without tooth marking (tab "Tevékenységek")
        Unmarked, // without tooth marking, whatever their validity (a case loaded for change)
        Valid,    // every code valid after 31 May 2008 (macros, loading a case)
        Tooth     // codes that fit a tooth label
    };
    Kind kind = Kind::NoTooth;
    QString label; // Tooth: "11".."88", a jaw "F"/"A", a quadrant "Q1".."Q4" or "1".."4"

    static CodeList noTooth() { return {Kind::NoTooth, {}}; }
    static CodeList unmarked() { return {Kind::Unmarked, {}}; }
    static CodeList valid() { return {Kind::Valid, {}}; }
    static CodeList forTooth(const QString& label) { return {Kind::Tooth, label}; }
    bool operator==(const CodeList& o) const = default;
};

class CodeStore {
  public:
    explicit CodeStore(Database& db = Database::main()) : m_db(db) {}

    // The procedure codes (every Fogbeav column) of the list, by code.
    Query codes(const CodeList& list);
    // Every code with its name ("KOD", "NEV"), by code.
    Query codeNames();
    // Diagnoses by code: the dental ones only (not deleted), or the whole table.
    Query diagnoses(bool dentalOnly);
    // Codes with the diagnosis they suggest ("beavkod", "BNOkod").
    Query diagnosisHints();
    // Prescription texts not deleted, in the order they were stored.
    Query prescriptions();
    // The macro name on function key Fn (trimmed); none when the key has no macro.
    std::optional<QString> macroOnKey(int n);

  private:
    Database& m_db;
};

} // namespace zk
