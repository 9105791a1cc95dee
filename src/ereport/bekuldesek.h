#pragma once
// The details window "Beküldött jelentések kezelése" of one submission: its properties, the
// validation with the e-mailed code, the correction upload and the downloads.

#include "ereport/session.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace zk {

class TfrmEjel;

class TfrmBekuldesek : public QDialog {
    Q_OBJECT
  public:
    TfrmBekuldesek(TfrmEjel* owner, const ereport::Bekuldes& bekuldes);

    void btnErvenyesitClick();     // "Érvényesít"
    void btnBeillesztesClick();    // "Vágólap tartalmának.beillesztése"
    void btnJavitasClick();        // "File feltöltése" of the correction
    void btnTallozClick();         // "Tallóz" of the correction
    void btnLetoltesClick();       // "Csatolmány letöltése": the submitted files
    void btnValaszLetoltesClick(); // "Csatolmány(ok) letöltése": the answer documents

    QLabel *lblTrankod, *lblJelentesKod, *lblDatum, *lblTipus, *lblVonatkozas, *lblCsatolmany, *lblMuvelet,
        *lblStatusz, *lblValasz;
    QListWidget* lstValasz;
    QPushButton *btnLetoltes, *btnValaszLetoltes;
    QRadioButton *rdbPDF, *rdbREP;
    QGroupBox *grpErvenyesit, *grpJavitas;
    QLineEdit *edKod, *edFile;
    QPushButton *btnErvenyesit, *btnBeillesztes, *btnTalloz, *btnJavitas, *btnBezar;

  private:
    // The descriptions of an attachment set, logged; empty when the call failed or had no session.
    QVector<ereport::Csatolmany> describe(int azonosito, bool* ok);

    TfrmEjel* m_owner;
    ereport::Bekuldes m_b;
    QStringList m_filters;
};

} // namespace zk
