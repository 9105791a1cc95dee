#pragma once
// "Változásnapló": the change log's rows, filtered by patient, case, user, table and period, newest
// last; the chosen row's changes side by side (field, old value, new value); "Nyomtatás" prints the
// rows shown with their changes through the print frame. Opened from the menu (the administrator and
// users with the right), and by "Előzmények" of the patient page and the case window filtered to that
// patient or case.

#include "data/audit.h"
#include "printing/document.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zk {

class DottedDateEdit;

class TfrmValtozasnaplo : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmValtozasnaplo(const audit::Filter& filter, QWidget* parent = nullptr);

    // Reads the rows of the filter in the boxes.
    void btnSzuresClick();
    void btnNyomtatasClick();
    // The filter the boxes hold.
    audit::Filter filter() const;
    const QVector<audit::Row>& rows() const { return m_rows; }
    // The rows shown and their changes as printed pages (A4 landscape).
    print::Document document() const;

    QLineEdit* edBeteg;
    QLineEdit* edEset;
    QComboBox* cmbFelhasznalo;
    QComboBox* cmbTabla;
    DottedDateEdit* dtTol;
    DottedDateEdit* dtIg;
    QPushButton* btnSzures;
    QPushButton* btnNyomtatas;
    QPushButton* btnBezar;
    QTableWidget* grdSorok;
    QTableWidget* grdValtozasok;
    QLabel* lblAllapot;

  private:
    void showChanges(int row);
    QVector<audit::Row> m_rows;
};

// The openers of names::kValtozasnaplo (a patient's id, 0 for every row) and names::kValtozasnaploEset
// (a case's id).
void registerAuditWindow();

} // namespace zk
