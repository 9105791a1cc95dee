#pragma once
// Care history windows: "Betegéletút" (warning, reason, doctor, ticket, countdown on the main
// window's timer_eletut), "Eredmény" (bounded polling for the result) and the result window.

#include "app/guiactions.h"
#include "insurance/carehistory.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;

namespace zk {

namespace insurance {

void eletutStart(QWidget* parent, const gui::CaseContext& ctx); // "Betegéletút"
bool eletutCountdownTick();                                     // one second of the countdown
void eletutFetch(QWidget* parent, const gui::CaseContext& ctx); // "Eredmény"
bool eletutTicketHeld();                                        // a ticket waits for its result
void eletutReset();                                             // forget the ticket (tests)

} // namespace insurance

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

void registerCareHistoryWindows();

} // namespace zk
