/*
 * Builds the minimum-time window from the last stored computation, and updates the main window's
 * status bar and gauge after a fresh computation. TfrmMinido does not compute anything: it reads
 * stat::lastMinidoResult() once, while it is being built, so it shows whatever MinidoShow last
 * computed through stat::Minido, which stores its result. Both gauges get their colour from
 * gaugeStyle with the same percentage. The figures are formatted in a Hungarian locale without
 * group separators.
 */
#include "stat/minido.h"

#include "app/mainwindow.h"
#include "app/zoom.h"
#include "data/ui.h"
#include "stat/minimumtime.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace zk {

namespace {

// A read-only, right-aligned field that starts at "0". That zero stays when the constructor
// returns early.
QLineEdit* figure(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(QStringLiteral("0"), parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(120);
    return e;
}

// The Hungarian locale gives a decimal comma, and grouping is turned off. For example, 1234.5 with
// 2 decimals reads "1234,50".
QString number(double v, int decimals) {
    QLocale hu(QLocale::Hungarian, QLocale::Hungary);
    hu.setNumberOptions(QLocale::OmitGroupSeparator);
    return hu.toString(v, 'f', decimals);
}

// Green at 0, turning to red at the full.
QString gaugeStyle(int percent) {
    // The hue runs from 120 (green) at 0 % down to 0 (red) at 100 %. Values outside that range are
    // clamped, so 150 % is as red as 100 %. Example: 50 gives 120 − 50 × 120 / 100 = 60.
    const int p = std::clamp(percent, 0, 100);
    const QColor c = QColor::fromHsv(120 - p * 120 / 100, 200, 200);
    return QStringLiteral("QProgressBar { border: 1px solid #8c8c8c; border-radius: 2px; background: white; "
                          "color: black; text-align: center; } QProgressBar::chunk { background-color: %1; }")
        .arg(c.name());
}

} // namespace

TfrmMinido::TfrmMinido(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMinido"));
    setWindowTitle(QStringLiteral("Beavatkozásokra fordított idő"));
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    top->addLayout(form);
    edOraszam = figure(this, "edOraszam");
    edMinido = figure(this, "edMinido");
    edHaviOra = figure(this, "edHaviOra");
    edHaviPerc = figure(this, "edHaviPerc");
    form->addRow(QStringLiteral("Heti szerződött óraszám (óra) : "), edOraszam);
    form->addRow(QStringLiteral("A hónapban felhasznált minimumidő a beavatkozások alapján (perc) :"),
                 edMinido);
    form->addRow(QStringLiteral("Kalkulált havi óraszám (óra) : "), edHaviOra);
    form->addRow(QStringLiteral("Kalkulált havi óraszám (perc) : "), edHaviPerc);

    auto* gauge = new QHBoxLayout;
    top->addLayout(gauge);
    gauge->addWidget(new QLabel(QStringLiteral("0 %"), this));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // A range of 0..1 with the value 0 shows an empty bar until a monthly figure is known.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMinimumWidth(300);
    gauge->addWidget(ProgressBar1, 1);
    gauge->addWidget(new QLabel(QStringLiteral("100 %"), this));
    lblSzazalek = new QLabel(this);
    lblSzazalek->setObjectName(QStringLiteral("lblSzazalek"));
    lblSzazalek->setAlignment(Qt::AlignCenter);
    QFont bold = lblSzazalek->font();
    bold.setBold(true);
    lblSzazalek->setFont(bold);
    // The label stays hidden unless a percentage is reached below, so an unknown surgery shows no
    // percentage.
    lblSzazalek->setVisible(false);
    top->addWidget(lblSzazalek);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("&Bezár"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setDefault(true);
    close->setFocus();
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
    installZoomMenu(this);

    // Before any computation this is a default result whose surgeryFound is false, so every field
    // keeps its "0".
    const stat::MinidoResult& r = stat::lastMinidoResult();
    const double oraszam = r.surgeryFound ? r.oraszam : 0;
    if (oraszam <= 0) return; // unknown surgery or no contracted hours: the initial zeros
    const double monthly = std::round(stat::monthlyMinutes(oraszam));
    // Whole hours print with no decimals and fractional ones with two: 40 gives "40", and 37.5
    // gives "37,50".
    edOraszam->setText(number(oraszam, oraszam == std::floor(oraszam) ? 0 : 2));
    edMinido->setText(QString::number(r.totalMinutes));
    edHaviOra->setText(number(stat::monthlyHours(oraszam), 2));
    edHaviPerc->setText(number(monthly, 0));
    // Keeps the bar range from becoming 0..0. The rounded monthly total is 0 only for a tiny hour
    // count.
    if (monthly <= 0) return;
    ProgressBar1->setRange(0, int(monthly));
    // The bar is capped at the monthly minutes, but the percentage may pass 100. For example, 40
    // hours gives 40 × 52.14 / 12 × 60 = 10428 minutes, and 12000 minutes used fill the bar and
    // show 115 %.
    ProgressBar1->setValue(int(std::min<qint64>(r.totalMinutes, qint64(monthly))));
    const int percent = stat::minidoPercent(r.totalMinutes, monthly);
    ProgressBar1->setStyleSheet(gaugeStyle(percent));
    lblSzazalek->setText(QString::number(percent) + QStringLiteral(" %"));
    lblSzazalek->setVisible(true);
}

void MinidoShow(QWidget* mainWindow) {
    auto* w = qobject_cast<TfrmFo*>(mainWindow);
    // Falls back to the application's main window when the widget passed in is not one.
    if (!w) w = zk::mainWindow();
    if (!w) return;
    std::optional<stat::MinidoResult> r;
    try {
        r = stat::Minido();
    } catch (const DbError& e) {
        MyMessage(QStringLiteral("A havi minimumidő kiszámítása nem sikerült: ") + e.text(), mkError, mbOk,
                  QStringLiteral("Adatbázis hiba!"));
        return;
    }
    // There is no result when the computation does not run, and then the status bar is left as it
    // was.
    if (!r) return;
    QProgressBar* gauge = w->colortrack;
    // Panels 1 and 2 swap roles. A nonzero percentage goes to panel 2 and panel 1 is cleared; 0
    // clears panel 2 and writes "0%" into panel 1.
    if (r->percent != 0) {
        w->statusPanel(1)->clear();
        w->statusPanel(2)->setText(QString::number(r->percent) + u'%');
        gauge->setRange(0, 100);
        // The value is capped at 100 so that an overrun fills the bar; the text, hint and colour
        // still use the uncapped percentage.
        gauge->setValue(std::min(r->percent, 100));
        gauge->setStyleSheet(gaugeStyle(r->percent));
        gauge->setVisible(true);
        gauge->setToolTip(
            QStringLiteral("A hónapban felhasznált minimumidő : %1 %  (Rendelőkód: %2 Orvoskód : %3)")
                .arg(r->percent)
                .arg(r->surgery, r->doctors.value(0)));
    } else {
        w->statusPanel(2)->clear();
        w->statusPanel(1)->setText(QStringLiteral("0%"));
        gauge->setVisible(false);
    }
}

} // namespace zk
