#pragma once
// Insurance status check windows: the traffic light of the case window, the manual and the
// automatic check, the query window TfrmTALVE and the insurance notification print.

#include "app/guiactions.h"
#include "insurance/statuscheck.h"

#include <QDialog>
#include <QPixmap>

class QLabel;
class QLineEdit;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace zk {

class TfrmEset;

namespace insurance {

// Our own traffic-light pictures, by the indicator's object name.
QPixmap talvePicture(const QString& name, int size = 24);
// Shows a status code on the case window's indicator and text field.
void showTalveStatus(TfrmEset* w, const QString& code);
// "Ellenőrzés" of the case window.
void manualCheck(QWidget* parent, const gui::CaseContext& ctx);
// The automatic check of a new case: the call runs on a worker, its result comes back to the
// window's thread; a later check makes an earlier one's answer stale.
bool startAutoCheck(QWidget* parent);
bool autoCheckRunning(); // tests
// The notification of an invalid insurance status.
bool printAtveteli(QWidget* parent, const QString& taj);

} // namespace insurance

// Query window "Online jogviszony és TAJ ellenőrzés".
class TfrmTALVE : public QDialog {
    Q_OBJECT
  public:
    TfrmTALVE(const gui::CaseContext& ctx, QWidget* parent = nullptr);

    void btnLekerdezesClick();
    void btnErtesitesClick();
    void btnTorlesClick();
    void showResult();

    QTabWidget* PageControl1;
    QLineEdit* edTAJ;
    QLineEdit *edVezetek, *edUtonev1, *edUtonev2, *edSzulhely, *edSzEv, *edSzHo, *edSzNap, *edAVezetek,
        *edAUtonev1, *edAUtonev2;
    QComboBox* cmbNem;
    QLineEdit *edEv, *edHo, *edNap;
    QPlainTextEdit* memoReszletek;
    QLabel *lblJogviszony, *imgIgen, *imgNem;
    QPushButton *btnLekerdezes, *btnErtesites, *btnTorles, *btnSugo, *btnKilepes;

  private:
    QList<QLineEdit*> personFields() const;
    gui::CaseContext m_ctx;
};

void registerInsuranceWindows();

} // namespace zk
