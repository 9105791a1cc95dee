/*
 * Builds the tabbed chart dialog and its printed and saved forms from the figures of statcharts.
 * Each tab owns a chart view, a table and a note label. A tab is filled when it first becomes
 * current, and filling pulls its figures through figures(), which reads them from the database at
 * most once per tab. renderChart and document build a new chart from the cached figures for PNG,
 * PDF and print output, apart from the chart that the tab shows. registerStatChartWindow opens the
 * dialog with the settings' doctor and surgery, every category and the current month.
 */
#include "stat/statchartwindow.h"

#include "app/guiactions.h"
#include "app/names.h"
#include "app/zoom.h"
#include "data/appstate.h"
#include "data/ini.h"
#include "data/ui.h"
#include "printing/printframe.h"
#include "reporting/collect.h"
#include "reporting/reportcommon.h"
#include "stat/minimumtime.h"
#include "stat/statsql.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

namespace zk {

namespace {

// Indexed by the StatChart values, so the order must follow the enum and the tab order.
const QString kTitles[kChartCount] = {
    QStringLiteral("Esetek száma orvosonként"),
    QStringLiteral("Pontszám orvosonként"),
    QStringLiteral("Beavatkozások térítési kategóriánként"),
    QStringLiteral("Minimumidő és szerződött óraszám"),
};
const QString kTabTexts[kChartCount] = {
    QStringLiteral("&1 Esetek"),
    QStringLiteral("&2 Pontok"),
    QStringLiteral("&3 Térítési kategóriák"),
    QStringLiteral("&4 Minimumidő"),
};
const QString kFileCaption = QStringLiteral("Hiba a file létrehozásakor!");
// Shown in the note of the minimum-time tab when available() is false for it.
const QString kNoMinimumTime =
    QStringLiteral("A minimumidő az adminisztrátornak és kizárólagos megnyitásnál nem számolható.");

// Lines over the months for the per-doctor charts, bars for the categories, and for the minimum
// time the hours used as bars under the line of the contracted hours.
QChart* makeChart(int kind, const stat::ChartFigures& f, const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto* x = new QBarCategoryAxis;
    // A copy of the labels, so the full "code name" keys in f stay intact for the table.
    QStringList labels = f.categories;
    if (kind == kChartCategories) // the code only under a bar; the table beside names it
        for (QString& l : labels)
            l = l.section(u' ', 0, 0);
    x->append(labels);
    if (kind != kChartCategories) x->setLabelsAngle(-90); // twelve months side by side, whole
    auto* y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // The top of the y range is 10% above the largest value: a largest value of 50 asks for 0 to
    // 55 before applyNiceNumbers rounds it. Empty or all-zero figures get 0 to 1, so the axis
    // never has a zero-length range. Negative values are ignored because top starts at 0.
    double top = 0;
    for (const stat::ChartSeries& s : f.series)
        for (double v : s.values)
            top = std::max(top, v);
    y->setRange(0, top > 0 ? top * 1.1 : 1);
    y->applyNiceNumbers();
    // Each ChartSeries becomes its own QBarSeries holding a single set. addSeries hands the series
    // to the chart, which owns them from then on.
    auto bars = [&](const stat::ChartSeries& s) {
        auto* series = new QBarSeries;
        auto* set = new QBarSet(s.name);
        for (double v : s.values)
            *set << v;
        series->append(set);
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    };
    auto line = [&](const stat::ChartSeries& s) {
        auto* series = new QLineSeries;
        series->setName(s.name);
        series->setPointsVisible(true);
        // Line points sit at x = index, which matches the positions 0 to n-1 of the category axis
        // labels.
        for (int i = 0; i < s.values.size(); ++i)
            series->append(i, s.values[i]);
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    };
    if (kind == kChartCategories) {
        for (const stat::ChartSeries& s : f.series)
            bars(s);
    } else if (kind == kChartMinimumTime && f.series.size() == 2) {
        bars(f.series[0]);
        line(f.series[1]);
    } else {
        for (const stat::ChartSeries& s : f.series)
            line(s);
    }
    return chart;
}

// The text cut with "…" to fit width millimetres at size points.
QString fitted(const QString& text, double width, double size, bool bold) {
    const print::Measure measure = print::fontMeasure();
    if (measure(text, size, bold) <= width) return text;
    QString t = text;
    while (!t.isEmpty() && measure(t + u'…', size, bold) > width)
        t.chop(1);
    return t + u'…';
}

// A dash stands for an empty list in the choices line.
QString joined(const QStringList& codes) {
    return codes.isEmpty() ? QStringLiteral("-") : codes.join(QStringLiteral(", "));
}

} // namespace

QString chartFigureText(int chart, double value) {
    // The Hungarian locale gives a decimal comma, and group separators are turned off. So 12345.6
    // prints as 12345,6 on the minimum-time chart and as 12346 on the others.
    QLocale hu(QLocale::Hungarian, QLocale::Hungary);
    hu.setNumberOptions(QLocale::OmitGroupSeparator);
    return hu.toString(value, 'f', chart == kChartMinimumTime ? 1 : 0);
}

TfrmStatChart::TfrmStatChart(const stat::StatParams& p, const QDate& month, int first, QWidget* parent)
    : QDialog(parent), m_params(p), m_month(QDate(month.year(), month.month(), 1)) {
    setObjectName(QStringLiteral("frmStatChart"));
    setWindowTitle(QStringLiteral("Grafikonok"));
    // Asked once here; available() answers for the minimum-time tab from this flag for the
    // dialog's lifetime.
    m_minimumTime = stat::minimumTimeRuns(Database::main());
    auto* top = new QVBoxLayout(this);
    const QVector<QDate> months = stat::twelveMonths(m_month);
    // The period spans the first to the last of the twelve months. document() also prints this
    // label's text under the page title.
    lblChoices = new QLabel(QStringLiteral("Időszak: %1 - %2   Orvos: %3   Rendelő: %4")
                                .arg(stat::monthLabel(months.first()), stat::monthLabel(months.last()),
                                     joined(p.doctors), joined(p.surgeries)),
                            this);
    lblChoices->setObjectName(QStringLiteral("lblChoices"));
    lblChoices->setWordWrap(true);
    top->addWidget(lblChoices);

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabCharts"));
    top->addWidget(tabs, 1);
    // Resized before the loop, so the Tab references taken inside it are never invalidated by
    // growth.
    m_tabs.resize(kChartCount);
    for (int i = 0; i < kChartCount; ++i) {
        auto* page = new QWidget(tabs);
        auto* lay = new QHBoxLayout(page);
        Tab& t = m_tabs[i];
        t.view = new QChartView(page);
        t.view->setObjectName(QStringLiteral("chartView%1").arg(i + 1));
        t.view->setRenderHint(QPainter::Antialiasing);
        t.view->setMinimumSize(420, 300);
        // The stretch factors 3 and 2 give the chart about three fifths of the page width and the
        // table with its note the rest.
        lay->addWidget(t.view, 3);
        auto* side = new QVBoxLayout;
        t.table = new QTableWidget(page);
        t.table->setObjectName(QStringLiteral("tblChart%1").arg(i + 1));
        t.table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t.table->setSelectionBehavior(QAbstractItemView::SelectRows);
        t.table->setMinimumWidth(260);
        side->addWidget(t.table, 1);
        t.note = new QLabel(page);
        t.note->setObjectName(QStringLiteral("lblNote%1").arg(i + 1));
        t.note->setWordWrap(true);
        t.note->setVisible(false);
        side->addWidget(t.note);
        lay->addLayout(side, 2);
        tabs->addTab(page, kTabTexts[i]);
        tabs->setTabToolTip(i, kTitles[i]);
    }

    auto* actions = new QHBoxLayout;
    btnNyomtatas = new QPushButton(QStringLiteral("&Nyomtatás"), this);
    btnNyomtatas->setObjectName(QStringLiteral("btnNyomtatas"));
    btnNyomtatas->setToolTip(QStringLiteral("A grafikon és a táblázata nyomtatása"));
    btnMentes = new QPushButton(QStringLiteral("Mentés &képként"), this);
    btnMentes->setObjectName(QStringLiteral("btnMentes"));
    btnMentes->setToolTip(QStringLiteral("A grafikon mentése PNG képként vagy PDF dokumentumként"));
    btnBezar = new QPushButton(QStringLiteral("&Bezár"), this);
    btnBezar->setObjectName(QStringLiteral("btnClose"));
    btnBezar->setDefault(true); // Enter closes, as in the minimum-time window
    actions->addWidget(btnNyomtatas);
    actions->addWidget(btnMentes);
    actions->addStretch();
    actions->addWidget(btnBezar);
    top->addLayout(actions);

    // The i >= 0 guard skips the -1 that QTabWidget reports when it has no current tab.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int i) {
        if (i >= 0) fill(i);
    });
    connect(btnNyomtatas, &QPushButton::clicked, this, &TfrmStatChart::btnNyomtatasClick);
    connect(btnMentes, &QPushButton::clicked, this, &TfrmStatChart::btnMentesClick);
    connect(btnBezar, &QPushButton::clicked, this, &QDialog::accept);
    installZoomMenu(this);
    resize(1100, 640);
    // setCurrentIndex emits currentChanged only when the index really changes. The first tab added
    // is already current, so showing it needs a direct fill(); any other tab is filled through the
    // signal. Since first is clamped, 7 opens the minimum-time tab and -1 opens the cases tab.
    const int shown = std::clamp(first, 0, kChartCount - 1);
    if (shown == tabs->currentIndex())
        fill(shown);
    else
        tabs->setCurrentIndex(shown);
    tabs->setFocus();
}

int TfrmStatChart::current() const {
    return tabs->currentIndex();
}

void TfrmStatChart::showChart(int chart) {
    tabs->setCurrentIndex(chart);
}

QString TfrmStatChart::title(int chart) const {
    return kTitles[chart];
}

// Only the minimum-time chart depends on m_minimumTime; the other charts are available whenever
// the dialog exists.
bool TfrmStatChart::available(int chart) const {
    return chart != kChartMinimumTime || m_minimumTime;
}

void TfrmStatChart::read(int chart) {
    Tab& t = m_tabs[chart];
    // The read flag is set before anything can fail or bail out. A failed or unavailable read is
    // therefore not retried, and the tab keeps its empty figures.
    if (t.read) return;
    t.read = true;
    if (!available(chart)) return;
    Database& db = Database::main();
    try {
        ui::BusyCursor busy;
        switch (chart) {
        case kChartCases:
        case kChartPoints: {
            // One twelve-month run yields both the case and the point figures, so reading either
            // tab fills and marks both.
            const stat::DoctorMonths d = stat::doctorMonths(db, m_params, m_month);
            m_tabs[kChartCases].figures = d.cases;
            m_tabs[kChartPoints].figures = d.points;
            m_tabs[kChartCases].read = m_tabs[kChartPoints].read = true;
            break;
        }
        case kChartCategories:
            t.figures = stat::categoryProcedures(db, m_params, m_month);
            break;
        case kChartMinimumTime:
            t.figures = stat::minimumTimeMonths(db, m_params, m_month);
            break;
        default:
            break;
        }
    } catch (const DbError&) {
        MyMessage(stat::kQueryFailedText, mkError, mbOk, stat::kQueryCaption);
    }
}

const stat::ChartFigures& TfrmStatChart::figures(int chart) {
    read(chart);
    return m_tabs[chart].figures;
}

void TfrmStatChart::fill(int chart) {
    Tab& t = m_tabs[chart];
    // t.chart doubles as the filled flag, so a tab's chart and table are built only once.
    if (t.chart) return;
    const stat::ChartFigures& f = figures(chart);
    t.chart = makeChart(chart, f, kTitles[chart]);
    // The view takes ownership of the chart. t.chart is kept only as a pointer for lookups and for
    // the filled check.
    t.view->setChart(t.chart);
    // Rows are the categories of the chart, columns its series.
    t.table->setRowCount(int(f.categories.size()));
    t.table->setColumnCount(int(f.series.size()));
    for (int r = 0; r < f.categories.size(); ++r) {
        const QString& label = f.categories[r];
        // A label longer than 40 characters is cut to 39 plus an ellipsis, 40 in all; the tooltip
        // keeps the full text.
        auto* head = new QTableWidgetItem(label.size() > 40 ? label.left(39) + u'…' : label);
        head->setToolTip(label);
        t.table->setVerticalHeaderItem(r, head);
    }
    QStringList heads;
    for (const stat::ChartSeries& s : f.series)
        heads << s.name;
    t.table->setHorizontalHeaderLabels(heads);
    for (int c = 0; c < f.series.size(); ++c)
        for (int r = 0; r < f.series[c].values.size(); ++r) {
            auto* item = new QTableWidgetItem(chartFigureText(chart, f.series[c].values[r]));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            t.table->setItem(r, c, item);
        }
    t.table->resizeColumnsToContents();
    QString note;
    // The unavailable note wins over the no-result note, because an unavailable chart also has
    // empty figures.
    if (!available(chart))
        note = kNoMinimumTime;
    else if (f.series.isEmpty() || f.categories.isEmpty())
        note = stat::kNoResultText;
    t.note->setText(note);
    t.note->setVisible(!note.isEmpty());
}

QImage TfrmStatChart::renderChart(int chart, const QSize& size) {
    QGraphicsScene scene;
    // A separate chart is built in a scene local to this call, so the tab's own chart and view are
    // left untouched.
    QChart* c = makeChart(chart, figures(chart), kTitles[chart]);
    scene.addItem(c); // the scene owns it
    c->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
    // The image is twice the logical size with a device pixel ratio of 2. A 900x360 request gives
    // a 1800x720 bitmap, drawn in 900x360 logical coordinates.
    QImage img(size * 2, QImage::Format_ARGB32);
    img.setDevicePixelRatio(2);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    scene.render(&p, QRectF(QPointF(0, 0), QSizeF(size)), QRectF(QPointF(0, 0), QSizeF(size)));
    p.end();
    return img;
}

print::Document TfrmStatChart::document(int chart) {
    print::Document doc;
    doc.title = kTitles[chart];
    // Sizes are in millimetres: an A4 landscape page with 10 mm margins. bottom is the line below
    // which no row may reach.
    doc.pageWidth = 297;
    doc.pageHeight = 210;
    const double left = 10, width = 277, bottom = 200, rowH = 4.6;
    print::Page page;
    page.texts.append({left, 8, width, 6, kTitles[chart], 13, true, false, print::alLeft});
    page.texts.append({left, 14.5, width, 4, lblChoices->text(), 8, false, false, print::alLeft});
    QByteArray png;
    {
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        renderChart(chart, QSize(900, 360)).save(&buf, "PNG");
    }
    // The image keeps the 900:360 ratio of the render. At 277 mm wide it is 110.8 mm high, so
    // tableTop comes to 20 + 110.8 + 4 = 134.8 mm.
    page.images.append({left, 20, width, width * 360 / 900, png});

    // The figures under the chart: a row per category, a column per series.
    const stat::ChartFigures& f = figures(chart);
    const double labelW = 45;
    // Columns of at most 40 mm keep the figures near their labels.
    const double colW = f.series.isEmpty() ? 0 : std::min(40.0, (width - labelW) / double(f.series.size()));
    const double tableTop = 20 + width * 360 / 900 + 4;
    // Writes each series name right-aligned over its column and a 0.2 rule under the header. It
    // returns the y at which the first row starts, 0.6 mm below the rule.
    auto header = [&](print::Page& pg, double y) {
        for (int c = 0; c < f.series.size(); ++c)
            pg.texts.append({left + labelW + c * colW, y, colW - 1, rowH,
                             fitted(f.series[c].name, colW - 1, 8, true), 8, true, false, print::alRight});
        pg.lines.append({left, y + rowH, left + labelW + colW * double(f.series.size()), y + rowH, 0.2});
        return y + rowH + 0.6;
    };
    double y = header(page, tableTop);
    for (int r = 0; r < f.categories.size(); ++r) {
        // A row that would pass 200 mm starts a new page. That page repeats the title and the
        // header at 18 mm, but not the choices line or the chart.
        if (y + rowH > bottom) {
            doc.pages.append(page);
            page = print::Page();
            page.texts.append({left, 8, width, 6, kTitles[chart], 13, true, false, print::alLeft});
            y = header(page, 18);
        }
        page.texts.append({left, y, labelW - 1, rowH, fitted(f.categories[r], labelW - 1, 8, false), 8, false,
                           false, print::alLeft});
        for (int c = 0; c < f.series.size(); ++c)
            page.texts.append({left + labelW + c * colW, y, colW - 1, rowH,
                               chartFigureText(chart, f.series[c].values.value(r)), 8, false, false,
                               print::alRight});
        y += rowH;
    }
    doc.pages.append(page);
    return doc;
}

bool TfrmStatChart::saveChart(int chart, const QString& path, QString* error) {
    bool ok = false;
    // A ".pdf" extension in any letter case selects the printed document. Any other path is
    // rendered at 1000x600 as PNG.
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        ok = print::writeDocument(document(chart), print::FileFormat::Pdf, path, error);
    } else {
        // QSaveFile writes to a temporary file and replaces the target only on commit(), so a
        // failed write leaves an existing file as it was.
        QSaveFile f(path);
        ok = f.open(QIODevice::WriteOnly) && renderChart(chart, QSize(1000, 600)).save(&f, "PNG") &&
             f.commit();
        // Only the PNG branch fills error itself; in the PDF branch writeDocument reports through
        // the same pointer.
        if (!ok && error)
            *error = QStringLiteral("A file nem hozható létre: ") + QDir::toNativeSeparators(path);
    }
    return ok;
}

void TfrmStatChart::btnNyomtatasClick() {
    const int chart = current();
    print::PrintSettings s;
    s.caption = kTitles[chart];
    print::runDocument(document(chart), s, this);
}

void TfrmStatChart::btnMentesClick() {
    const int chart = current();
    QString path;
    const QString dir = AppState::instance().homeDir() + QStringLiteral("/Jelentesek/");
    // Cancelling the dialog, or an empty path, saves nothing.
    if (!ui::saveFile(QStringLiteral("Mentés képként"), dir,
                      QStringLiteral("PNG kép (*.png);;PDF dokumentum (*.pdf)"), &path) ||
        path.isEmpty())
        return;
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Any other suffix gets ".png" appended: "abra.jpg" becomes "abra.jpg.png" and "abra" becomes
    // "abra.png".
    if (suffix != QLatin1String("png") && suffix != QLatin1String("pdf")) path += QStringLiteral(".png");
    QString error;
    if (!saveChart(chart, path, &error)) MyMessage(error, mkError, mbOk, kFileCaption);
}

void registerStatChartWindow() {
    // From the main window's minimum-time gauge: the settings' doctor and surgery, every payment
    // category, the twelve months ending with the current one.
    gui::registerWindow(names::kStatChart, [](QWidget* parent, int first) {
        Database& db = Database::main();
        stat::StatParams p;
        const QString doctor = IniRead(QStringLiteral("Database"), QStringLiteral("defaultOrvos")).trimmed();
        // Only the first nine characters of the setting are kept, the length of a surgery code in
        // StatParams.
        const QString surgery =
            IniRead(QStringLiteral("Database"), QStringLiteral("defaultRendelo")).left(9).trimmed();
        if (!doctor.isEmpty()) p.doctors << doctor;
        if (!surgery.isEmpty()) p.surgeries << surgery;
        for (const QString& text : report::categoryItems(db))
            p.categories << report::itemCode(text, 2);
        const QDate today = Clock::today();
        // Each chart run replaces start and end with its own month's days. These values matter
        // only as valid defaults of p.
        p.start = QDate(today.year(), today.month(), 1);
        p.end = today;
        TfrmStatChart w(p, today, first, parent);
        RestoreFormSize(&w);
        gui::execDialog(&w);
    });
}

} // namespace zk
