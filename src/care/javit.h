#pragma once
// Quick correction "Gyorsjavítás" of one row of the open case: quantity, tooth and surfaces, or
// deleting the row. Works on the case procedure list; the case window saves it.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace zk {

class TfrmEset;

class TfrmJavit : public QDialog {
    Q_OBJECT
  public:
    TfrmJavit(TfrmEset* owner, int row);

    void toothChanged();        // tooth list moved
    void setDeciduous(bool on); // "Tejfog" / "Maradó fog"
    void save();                // "Rögzít"
    void deleteRow();           // "Tétel törlése"

    // "Rögzít" changed the row (the case window then opens its code list again).
    bool corrected() const { return m_corrected; }

    QComboBox *cmbKod, *cmbFog, *cmbMenny;
    QCheckBox* chkFelszin[6];
    QRadioButton *rbMarado, *rbTej;
    QPushButton *btnRogzit, *btnMegsem, *btnTorles;

  private:
    TfrmEset* m_owner;
    int m_row;
    bool m_switching = false;
    bool m_corrected = false;
};

} // namespace zk
