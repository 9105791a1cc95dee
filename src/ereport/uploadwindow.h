#pragma once
// The upload window "E-jelentés file feltöltése": one due report, the report file checked before
// anything is sent, then submitted.

#include "ereport/session.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zk {

class TfrmEjel;

class TfrmUpload : public QDialog {
    Q_OBJECT
  public:
    TfrmUpload(TfrmEjel* owner, const ereport::Jelentes& jelentes);

    void btnTallozClick();  // "Tallóz"
    void btnFeltoltClick(); // "File feltöltése"
    QString fileFilter() const;

    QLineEdit *edKod, *edNev, *edVonatkozas, *edAllapot, *edHatarido, *edTipus, *edFile;
    QPushButton *btnTalloz, *btnFeltolt, *btnBezar;

  private:
    TfrmEjel* m_owner;
    ereport::Jelentes m_jelentes;
};

} // namespace zk
