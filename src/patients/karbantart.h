#pragma once
// The master data window "Karbantartás": one page per master table, the buttons at the bottom
// shared by all pages, the editing states (browse, new, modify) and the rights split between
// the administrator (users page only) and everybody else (every page but the users page).

#include <QDialog>
#include <QVector>

class QCheckBox;
class QPushButton;
class QTabWidget;

namespace zk {

class TfrmKarbantart;

enum class EditMode { Browse, New, Modify };

// Page positions as Krb(page) numbers them.
enum KrbPageIndex {
    pgBetegtorzs = 0,
    pgRendelo = 1,
    pgKuldo = 2,
    pgOrvosok = 3,
    pgBeavatkozas = 4,
    pgTerites = 5,
    pgBNO = 6,
    pgAllampolgar = 7,
    pgIrszam = 8,
    pgIntezet = 9,
    pgFelhasznalok = 10,
    pgMacros = 11,
    pgRecept = 12,
    pgDUNO = 13,
    pgCount = 14
};

// One page of the window. The frame runs the shared buttons and the editing mode and asks the
// current page to do the work; a page without content keeps every button but help and close off.
class KrbPage : public QWidget {
    Q_OBJECT
  public:
    KrbPage(TfrmKarbantart* frame, int index);
    int index() const { return m_index; }

    virtual void setup();                 // the page set-up: opens the list, sets the buttons
    virtual void startNew() {}            // "Új felvitel": empty controls
    virtual void startModify() {}         // "Módosítás": current values, key fields locked
    virtual void backToBrowse() {}        // after "Mégsem" or a saved edit: show the current row again
    virtual bool save() { return false; } // "Rögzít": true when saved (back to browse)
    virtual void toggleDeleted() {}       // "Törlés" / "Visszaállít"
    virtual void print() {}
    virtual void pictures() {}
    virtual void history() {}
    virtual qlonglong auditPatient() const { return 0; } // "Előzmények": the patient shown (0: every row)
    virtual void hideDeletedChanged() {}
    virtual void setEditing(bool on) { Q_UNUSED(on); }

  protected:
    TfrmKarbantart* frame() const { return m_frame; }

  private:
    TfrmKarbantart* m_frame;
    int m_index;
};

class TPatientPage;

class TfrmKarbantart : public QDialog {
    Q_OBJECT
  public:
    // page: the page to open (Krb number); preselectedPatient: a patient the caller has chosen
    // (0 from the menu) - the list is positioned on it and "Törlés" stays off; tajSearch: the
    // caller's TAJ search text, shown in "Keresés: TAJ" without moving the list off the patient.
    explicit TfrmKarbantart(QWidget* parent = nullptr, int page = 0, qlonglong preselectedPatient = 0,
                            const QString& tajSearch = QString());
    ~TfrmKarbantart() override;

    // First activation: rights split and the chosen page's set-up (also run by showEvent).
    void FormActivate();

    EditMode mode() const { return m_mode; }
    bool editing() const { return m_mode != EditMode::Browse; }
    int currentPage() const;
    KrbPage* page(int i) const { return m_pages.value(i); }
    TPatientPage* patientPage() const;
    qlonglong preselectedPatient() const { return m_preselected; }
    const QString& preselectedTajSearch() const { return m_tajSearch; }
    // Identity of the patient current on page 0, handed back to the caller on closing.
    qlonglong currentPatientId() const;
    bool hideDeleted() const;

    // Button handlers (also driven by tests).
    void BitBtnUjClick();
    void BitBtnModositClick();
    void BitBtnMegsemClick();
    void BitBtnRogzitClick();
    void BitBtnTorolClick();
    void BitBtnNyomtatClick();
    void BitBtnKepekClick();
    void BitBtnKortortenetClick();
    void BitBtnBezarClick();
    void selectPage(int page);

    // Browse buttons: "Új felvitel" and "Módosítás" on, "Rögzít" and "Mégsem" off.
    void setBrowseButtons();
    // Row-dependent buttons of a list page: an empty list turns off modify, print and delete;
    // otherwise a deleted row offers "Visszaállít", a live one "Törlés".
    void setRowButtons(bool hasRow, bool rowDeleted, bool printable);
    void setAllButtonsOff();

    QTabWidget* PageControl1;
    QPushButton *BitBtnUj, *BitBtnModosit, *BitBtnTorol, *BitBtnVisszaallit, *BitBtnMegsem, *BitBtnRogzit,
        *BitBtnKepek, *BitBtnNyomtat, *BitBtnKortortenet, *BitBtnSugo, *BitBtnBezar;
    QPushButton* BitBtnElozmenyek; // the change log of the patient shown
    QCheckBox* chkTorolt;          // "Töröltek / elrejtése"

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

  private:
    KrbPage* makePage(int i);
    void setMode(EditMode m);
    void applyRights();
    void pageChanged(int index);
    void leaveEditing();

    QVector<KrbPage*> m_pages;
    EditMode m_mode = EditMode::Browse;
    int m_requestedPage;
    int m_shownPage = -1;
    qlonglong m_preselected;
    QString m_tajSearch;
    bool m_activated = false;
};

// Opens the window on a page (Krb from the main menu).
void Krb(QWidget* parent, int page);
// Opens the patient page positioned on a patient chosen by the caller (the case window), with the
// caller's TAJ search text; returns the patient current when the window closes (0 when none).
qlonglong KrbPatient(QWidget* parent, qlonglong patientId, const QString& tajSearch = QString());

// Registers "TfrmKarbantart" (argument: the page; with a case context of a chosen patient, the
// patient page on that patient as KrbPatient opens it). The patient page hands its work to other
// subsystems by name: "print:patientSheet" and "print:patientHistory" (argument: Azonosito),
// "TfrmKepek" (Azonosito, 0 for a patient not yet saved), and after a new patient the steps
// "dunoExport" and "porvalixExport", run with the window as parent while its property
// "patientId" holds the new patient's Azonosito.
void registerPatientWindows();

} // namespace zk
