#pragma once
// "Éves/havi statisztika paraméterek": which procedure codes count in which field of the annual
// summary, set by dragging code buttons into the fields' slots; and the printed summary itself,
// run by the statistics window.

#include "stat/annualsummary.h"

#include <QDialog>
#include <QHash>
#include <QPoint>

class QGroupBox;
class QLabel;
class QMimeData;
class QProgressBar;
class QPushButton;

namespace zk {

class TfrmEvesstat : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmEvesstat(QWidget* parent = nullptr);

    const stat::SummaryAssignment& assignment() const { return m_model; }
    QPushButton* codeButton(const QString& kod) const { return m_codeButtons.value(kod); }
    QPushButton* slotButton(int field, int slot) const;
    stat::CodeColour buttonColour(const QString& kod) const { return m_colours.value(kod); }

    // What a drag carries: a code button or a field's slot.
    static QMimeData* codeMime(const QString& kod);
    static QMimeData* slotMime(int field, int slot);
    // Drop handlers of the slots and the picture; false when the drop is refused.
    bool dropOnSlot(int field, int slot, const QMimeData* mime);
    bool dropOnPicture(const QMimeData* mime);

    void BitBtnApplyClick(); // "Alkalmaz"

    QGroupBox* GroupBoxCodes;  // "Beavatkozás kódok"
    QGroupBox* GroupBoxFields; // "Éves statisztika mezői"
    QLabel* Image1;            // takes codes dropped out of the fields
    QGroupBox* GroupBoxLegend; // "Jelmagyarázat"
    QPushButton* BitBtnApply;
    QPushButton* BitBtnHelp;
    QPushButton* BitBtnClose;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showField(int field);
    void setColour(const QString& kod, stat::CodeColour c);
    void recolourFromModel();
    bool acceptable(QObject* target, const QMimeData* mime) const;
    void startDrag(QPushButton* source);

    stat::SummaryAssignment m_model;
    QHash<QString, QPushButton*> m_codeButtons;
    QHash<int, QVector<QPushButton*>> m_slots;
    QHash<QString, stat::CodeColour> m_colours;
    QPoint m_pressPos;
};

// The printed summary of statistic 3 ("EvesOssz.rav"); the statistics window hands its period,
// its one surgery and its doctors, and its progress bar when it has one.
void Evesossz(QWidget* parent, const stat::SummaryRequest& request, QProgressBar* progress = nullptr);

void registerEvesstatWindow();

} // namespace zk
