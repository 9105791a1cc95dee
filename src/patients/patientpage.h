#pragma once
// Page 0 of the master data window, the patient register: the list with its searches, the five
// sub-pages of one patient, and new, modify, save, delete/restore, print.

#include "app/dateedit.h"
#include "data/db.h"
#include "patients/karbantart.h"
#include "patients/patientlist.h"

#include <QAbstractTableModel>
#include <QDateEdit>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QTimeEdit;
class QPushButton;

namespace zk {

class TToothChart;
struct Patient;

// A date box that may also be empty: the lowest date stands for "no date" and shows blank.
class NullableDateEdit : public DottedDateEdit {
    Q_OBJECT
  public:
    explicit NullableDateEdit(QWidget* parent = nullptr);
    bool isNull() const { return date() == minimumDate(); }
    void setNull() { setDate(minimumDate()); }
    QString dotted() const;              // "yyyy.mm.dd." or ""
    void setDotted(const QString& text); // empty or unreadable text: no date
};

// The grid's view of the list: nine columns, deleted patients yellow on grey.
class PatientListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit PatientListModel(PatientList* list, QObject* parent = nullptr)
        : QAbstractTableModel(parent), m_list(list) {}
    void reload() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_list->size();
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 9; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

  private:
    PatientList* m_list;
};

class TPatientPage : public KrbPage {
    Q_OBJECT
  public:
    explicit TPatientPage(TfrmKarbantart* frame);

    void setup() override;
    void startNew() override;
    void startModify() override;
    void backToBrowse() override;
    bool save() override;
    void toggleDeleted() override;
    void print() override;
    void pictures() override;
    void history() override;
    qlonglong auditPatient() const override { return m_currentId; }
    void hideDeletedChanged() override;
    void setEditing(bool on) override;

    // The patient shown (Azonosito), 0 when the list is empty.
    qlonglong currentId() const { return m_currentId; }
    int currentRow() const;
    const PatientList& list() const { return m_list; }
    // Moves the list to a row and shows that patient.
    void goToRow(int row);

    // Handlers of the controls (public for the tests that drive them).
    void edKerTajChange(const QString& text);
    void edKerNevChange(const QString& text);
    void edKerHelysegChange(const QString& text);
    void edIrszamChange(const QString& text);
    void cmbVarosChoose(const QString& town);
    void cmbUtcaChoose(int index);
    void edKerUtcaChange(const QString& text);
    void edAllampolgChange(const QString& code);
    void cmbAllampolgChoose(int index);
    void dtpSzuldatumChange();
    void edKgyigszamChange(const QString& text);
    void edTAJExit();
    void btnVisszaHozzaadClick();
    void btnVisszaTorolClick();
    // Chooses a payment category by its code ("" or unknown: nothing chosen).
    void selectCategory(const QString& code);
    QString chosenCategory() const;

    // Controls, named as the window names them.
    QLineEdit *edKerTaj, *edKerNev, *edUser;
    QTableView* DBGrid1;
    QComboBox *cmbTajTip, *cmbVaros, *cmbUtca, *cmbAllampolg, *cmbNem, *cmbTerkat, *cmbCsaladiall,
        *cmbHepatitis, *cmbFogerzekeny, *cmbFogszin, *cmbEUNem;
    QLineEdit *edTAJ, *edNev, *edIrszam, *edUtca, *edAllampolg, *edTelefon, *edJob, *edEmail, *edKgyigszam,
        *edLkNev, *edANev, *edKerHelyseg, *edKerUtca, *edNapiciga, *edVisszarendelve, *edLastName,
        *edFirstName, *edBiztAzon, *edEUAllam, *edKbiztAzon, *edKartyaAzon, *edKbiztNev, *edKbiztCim;
    QDateEdit* dtpSzuldatum;
    NullableDateEdit *dtpKgyigdat, *dtpUtolsokezeles, *dtpFelulvizsgalva, *dtpKartyaDat, *dtpEUSzuldatum;
    QDateEdit* dtpVissza;
    QTimeEdit* dtpVisszaIdo;
    QPushButton *btnVisszaHozzaad, *btnVisszaTorol;
    QPlainTextEdit* memMegj;
    QCheckBox* chkBetegseg[16];
    QCheckBox* chkVerzofoginy;
    TToothChart* Fogstatusz;
    class QTabWidget* PageControl2;

  private:
    // The sub-pages, built once by the constructor (patientpage_layout.cpp).
    QWidget* personalPage();
    QWidget* diseasesPage();
    QWidget* teethPage();
    QWidget* recallsPage();
    QWidget* internationalPage();
    void loadList(qlonglong keepId);
    void showRow(int row);
    void showPatient(const Query& q);
    void clearControls();
    void fillStreets(const QString& irszam);
    Patient collect() const;
    void markField(QWidget* w, int subPage);
    void clearMarks();
    void rowChanged();

    PatientList m_list;
    PatientListModel* m_model;
    AddressBook m_address;
    qlonglong m_currentId = 0;
    QString m_currentUser; // user of the shown row
    bool m_currentDeleted = false;
    bool m_loading = false; // controls are being filled, not typed into
    bool m_setUp = false;
    QString m_lastNameSearch;
    int m_lastNameHit = -1;
    bool m_declined7K = false; // the 7K question was answered No during this edit
    QStringList m_streets;
    QList<QWidget*> m_editors; // enabled only while editing
    QList<QWidget*> m_marked;
};

} // namespace zk
