#pragma once
// Case selection "Eset kiválasztása": the cases of the patient selected in the case window with
// the procedures of the highlighted one; loads a case for change, deletes a case, and opens the
// case sheet, the foreign-insurance form and the screening sheet.

#include "data/sqlmodel.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableView;

namespace zk {

class TfrmEset;

class TfrmModosit : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmModosit(TfrmEset* owner);

    void FormActivate();
    void caseChanged();
    void modifyCase(); // "Eset módosítása"
    void deleteCase(); // "Eset törlése"
    void printCase();  // "Nyomtatás"
    void screening();  // "Szűrőlap"
    void eForm();      // "E-adatlap"
    void cancel();     // "Mégsem"

    const Query& cases() const { return m_cases->query(); }
    const Query& procedures() const { return m_procs->query(); }
    bool selectCase(int row);
    qlonglong currentCaseId() const;

    QTableView *gridEsetek, *gridBeav;
    QLabel* lblCim;
    QPushButton *btnModosit, *btnTorles, *btnNyomtatas, *btnSzuro, *btnEadatlap, *btnSugo, *btnMegsem;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    int currentRow() const;
    TfrmEset* m_owner;
    SqlTableModel *m_cases, *m_procs;
    bool m_activated = false;
};

} // namespace zk
