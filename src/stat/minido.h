#pragma once
// The minimum-time window (the figures behind the percentage of the last computation) and the
// main window's minimum-time gauge.

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;

namespace zk {

class TfrmMinido : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmMinido(QWidget* parent = nullptr);

    QLineEdit *edOraszam, *edMinido, *edHaviOra, *edHaviPerc;
    QProgressBar* ProgressBar1;
    QLabel* lblSzazalek;
};

// Runs the computation with the settings' doctor and surgery and shows the result on the main
// window's status bar: the percentage and the gauge with its hint, or "0%" with the gauge hidden.
// Nothing changes when the computation does not run (administrator, exclusive opening).
void MinidoShow(QWidget* mainWindow);

} // namespace zk
