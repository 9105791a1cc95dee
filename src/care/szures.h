#pragma once
// Screening sheets "Szűrővizsgálati igazoló lap" of the patient chosen in the case window: the
// list of the patient's sheets, a new sheet for the case highlighted in the case selection, a
// change of the highlighted sheet, and its printout.

#include "app/guiactions.h"
#include "care/screening.h"
#include "data/sqlmodel.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QWidget;

namespace zk {

class DottedDateEdit;

class TfrmSzures : public QDialog {
    Q_OBJECT
  public:
    enum class State { List, New, Change };

    TfrmSzures(const gui::CaseContext& context, QWidget* parent = nullptr);

    void FormShow();          // opens the sheet list
    void showSheet();         // the highlighted sheet into the entry area
    void btnUjClick();        // "Új felvitel"
    void btnModositClick();   // "Módosít"
    void btnMegsemClick();    // "Mégsem"
    bool btnRogzitClick();    // "Rögzít": true when the sheet was stored
    void btnNyomtatasClick(); // "Nyomtatás"

    State state() const { return m_state; }
    const Query& sheets() const { return m_model->query(); }
    bool selectSheet(int row);
    // The sheet as the entry area shows it.
    screening::Sheet entry() const;

    QLabel *lblNev, *lblTaj, *lblLakcim;
    QLineEdit* edRegiszter;
    QTableView* gridSzures;
    QWidget* pnlAdatok;
    std::array<QCheckBox*, screening::kItemCount> chkVan{}, chkNincs{};
    std::array<QWidget*, screening::kItemCount> itemRows{};
    QPlainTextEdit* memoEgyeb;
    DottedDateEdit* dtpDatum;
    QRadioButton *rbSzukseges, *rbNemSzukseges;
    std::array<QPushButton*, 4> btnIgen{}, btnNem{};
    QPushButton *btnUj, *btnModosit, *btnMegsem, *btnRogzit, *btnNyomtatas, *btnSugo, *btnBezaras;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void buildEntryArea();
    void setSpeciality(int i, const QString& text);
    void listState();
    void entryState(State state);
    void clearMarks();

    gui::CaseContext m_context;
    screening::PatientHeader m_patient;
    SqlTableModel* m_model;
    State m_state = State::List;
    qlonglong m_caseId = 0;
    qlonglong m_editId = 0;
    std::array<QString, 4> m_speciality;
    bool m_shown = false;
};

void registerCareCompanions();

} // namespace zk
