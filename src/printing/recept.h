#pragma once
// Prescription window: fills the national pre-printed prescription form for the patient of the
// open case and prints it at the form's millimetre positions.

#include "app/guiactions.h"
#include "printing/prescription.h"

#include <QComboBox>
#include <QDialog>
#include <QVector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTextEdit;
class QToolButton;

namespace zk {

// Our own drawing of the form with the category boxes and the not-substitutable box; a click
// chooses what lies under it.
class TReceptKep : public QWidget {
    Q_OBJECT
  public:
    explicit TReceptKep(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    void setCategory(int index);
    void setNotSubstitutable(bool on);
    int category() const { return m_category; }
    bool notSubstitutable() const { return m_notSubstitutable; }

  Q_SIGNALS:
    void clicked(int x, int y);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

  private:
    int m_category = 0;
    bool m_notSubstitutable = false;
};

// The diagnosis list: narrow in the window, wide while it is open.
class TBnoCombo : public QComboBox {
    Q_OBJECT
  public:
    using QComboBox::QComboBox;
    void showPopup() override;
    void hidePopup() override;
    // Closed, the box is narrow but shows its first entry ("Nincs kiválasztva") in full.
    int closedWidth() const;
};

class TfrmRecept : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmRecept(const gui::CaseContext& context, QWidget* parent = nullptr);

    QGroupBox* grpFejlec;
    QLineEdit *edNev, *edCim, *edTAJ, *edDatum, *edSzulDatum, *edENY, *edEU;
    QComboBox* cmbBNO;
    TReceptKep* imgRecept;
    QVector<QRadioButton*> rbKategoria;
    QCheckBox* chkNemHelyettesitheto;
    QCheckBox* chkFejlecNelkul;
    QSlider* tbBalmargo;
    QSpinBox* edBalmargo;
    QTextEdit* memRecept;
    QToolButton* btnBold;
    QSpinBox* edMeret;
    QPushButton *btnNyomtatas, *btnElonezet, *btnBezar;

    // What would be printed now.
    recept::Form form() const;
    int category() const { return imgRecept->category(); }
    void pictureClick(int x, int y);
    void btnNyomtatasClick();
    void btnElonezetClick();

  private:
    void setCategory(int index);
    void formatChanged();
};

void registerPrescriptionWindows();

} // namespace zk
