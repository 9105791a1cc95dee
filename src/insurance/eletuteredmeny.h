#pragma once
// The care history's result window "Betegéletút lekérdezés eredménye": the answer by kind, a search
// that marks what it finds, and no copying.

#include "insurance/carehistory.h"

#include <QDialog>
#include <QSet>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;

namespace zk {

// Marks every occurrence of text in the editor (earlier marks cleared first).
void HighlightText(QTextEdit* edit, const QString& text);

// Result window "Betegéletút lekérdezés eredménye": read-only, no copying.
class Tfrm_eletuteredmeny : public QDialog {
    Q_OBJECT
  public:
    Tfrm_eletuteredmeny(const QByteArray& raw, const QString& heading, QWidget* parent = nullptr);
    void showKind(insurance::EletutView view);

    QLabel* lblFejlec;
    QRadioButton *rbFog, *rbEu, *rbVeny, *rbTaj;
    QTextEdit* memoEredmeny;
    QLineEdit* edKereses;
    QPushButton* btnBezar;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    QByteArray m_raw;
    QSet<QString> m_dental;
};

} // namespace zk
