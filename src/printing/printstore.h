#pragma once
// The reads of the printouts (the patient sheet reads PatientStore::row): a patient's care history, a case's
// sheet and its foreign-insurance form, the master-data lists. The rows come back with the columns the report
// definitions name; nothing here prints or shows a message (a failed read throws DbError).

#include "data/db.h"

#include <QMap>
#include <QString>

namespace zk::print {

class PrintStore {
  public:
    explicit PrintStore(Database& db = Database::main()) : m_db(db) {}

    // The payment categories' descriptions by their codes.
    QMap<QString, QString> categoryNames() const;
    // The care history: a row per procedure of every case of the patient, the latest visit first,
    // with the procedure's points and name, the diagnosis and the visit fee names. Rebuilt for
    // every print as a temporary table of this connection.
    Query history(qlonglong betegId);
    // The procedures of one case with the patient, doctor, surgery and names (the case sheet).
    Query caseSheet(qlonglong esetId) const;
    // The foreign-insurance form of a case with the patient's insurance fields.
    Query eForm(qlonglong esetId, qlonglong betegId) const;
    // The patient of a foreign-insurance case; 0 when there is none.
    qlonglong patientOfEUCase(qlonglong esetId) const;
    // The list of master-data page 1 (surgeries) … 8 (post codes) in the page's order, without the
    // deleted rows unless showDeleted; empty for any other page.
    Query masterList(int page, bool showDeleted = false) const;
    // The report definition of that list; "" for any other page.
    static QString masterListProject(int page);

  private:
    Database& m_db;
};

} // namespace zk::print
