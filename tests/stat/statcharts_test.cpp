// The charts of the statistics window drawn offscreen from the statistics fixture's month: every
// series equals the statistics table it is read from and the table beside it, each chart renders
// to PNG, prints through the print frame and saves as PNG or PDF; the stat window's button and the
// main window's minimum-time gauge open them.
#include "app/mainwindow.h"
#include "app/names.h"
#include "data/appstate.h"
#include "data/ini.h"
#include "fixtures.h"
#include "guitest.h"
#include "print_driver.h"
#include "stat/minimumtime.h"
#include "stat/stat.h"
#include "stat/statchartwindow.h"
#include "stat/statsql.h"
#include "stat_fixture.h"
#include "testhome.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace zk;
using namespace zk::stat;
using namespace zk::test;

namespace {

class StatCharts : public GuiTest {};

// The fixture's month and, for the lines, a case of May 2026 and one of November 2025 (outside the
// twelve months); a November case in category 02 for a second bar; minimum times and 20 hours a week.
void buildMonths(Database& db) {
    buildStatFixture(db);
    CaseRow c;
    c.felvDatum = "2026.05.20.";
    insertProc(db, {insertCase(db, c), "TA111", "", "11", "O", 3});
    c.felvDatum = "2025.11.28.";
    insertProc(db, {insertCase(db, c), "TA111", "", "11", "O", 1});
    c.felvDatum = "2026.11.20.";
    c.terites = "02";
    insertProc(db, {insertCase(db, c), "TA100", "", "", "", 1});
    db.exec("UPDATE FOGBEAV SET MinIdo=30, jeloles='' WHERE KOD='TA111'");
    db.exec("UPDATE FOGBEAV SET MinIdo=10, jeloles='' WHERE KOD='TA100'");
    db.exec("UPDATE Rendelo SET oraszam=20");
    AppState::instance().currentUser = "dr";
}

// What the chart draws: one value list per series, in its order.
QVector<QVector<double>> drawn(QChart* chart) {
    QVector<QVector<double>> out;
    for (QAbstractSeries* s : chart->series()) {
        QVector<double> v;
        if (auto* line = qobject_cast<QLineSeries*>(s)) {
            for (const QPointF& pt : line->points())
                v << pt.y();
        } else if (auto* bars = qobject_cast<QBarSeries*>(s)) {
            for (int i = 0; i < bars->barSets().first()->count(); ++i)
                v << bars->barSets().first()->at(i);
        }
        out << v;
    }
    return out;
}

// The summary list of one month, summed per doctor or category as the chart must show it.
SummaryTotals statisticsTable(Database& db, StatParams p, const QDate& month) {
    p.start = month;
    p.end = month.addMonths(1).addDays(-1);
    return summaryTotals(runStatement(db, buildStatement(kSummaryList, p)));
}

bool notBlank(const QImage& img) {
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 7)
            colours.insert(img.pixel(x, y));
    return colours.size() > 3;
}

} // namespace

TEST_F(StatCharts, EachChartEqualsItsStatisticsTableRendersPrintsAndSaves) {
    TestHome home;
    Database& db = home.db();
    buildMonths(db);
    const StatParams p = novemberParams(db);
    TfrmStatChart w(p, QDate(2026, 11, 30));
    EXPECT_EQ(w.current(), kChartCases);

    // The chart, the table beside it and the window's figures hold the same numbers.
    for (int chart = 0; chart < kChartCount; ++chart) {
        SCOPED_TRACE(chart);
        w.showChart(chart);
        ASSERT_TRUE(w.chart(chart));
        const ChartFigures& f = w.figures(chart);
        const QVector<QVector<double>> lines = drawn(w.chart(chart));
        ASSERT_EQ(lines.size(), f.series.size());
        ASSERT_FALSE(f.series.isEmpty());
        QTableWidget* t = w.table(chart);
        ASSERT_EQ(t->rowCount(), f.categories.size());
        ASSERT_EQ(t->columnCount(), f.series.size());
        for (int s = 0; s < f.series.size(); ++s) {
            EXPECT_EQ(lines[s], f.series[s].values);
            EXPECT_EQ(t->horizontalHeaderItem(s)->text(), f.series[s].name);
            for (int r = 0; r < f.categories.size(); ++r)
                EXPECT_EQ(t->item(r, s)->text(), chartFigureText(chart, f.series[s].values[r]));
        }
        EXPECT_FALSE(w.findChild<QLabel*>(QStringLiteral("lblNote%1").arg(chart + 1))->isVisibleTo(&w));

        const QString png = home.file(QStringLiteral("chart%1.png").arg(chart));
        QString error;
        ASSERT_TRUE(w.saveChart(chart, png, &error)) << error.toStdString();
        QImage img(png);
        EXPECT_EQ(img.size(), QSize(2000, 1200));
        EXPECT_TRUE(notBlank(img));
    }

    // The lines against the summary list of every month: Dec 2025 … Nov 2026, per doctor.
    const ChartFigures& cases = w.figures(kChartCases);
    const ChartFigures& points = w.figures(kChartPoints);
    ASSERT_EQ(cases.categories.size(), 12);
    EXPECT_EQ(cases.categories.first(), "2025.12.");
    EXPECT_EQ(cases.categories.last(), "2026.11.");
    const QVector<QDate> months = twelveMonths(QDate(2026, 11, 30));
    for (int m = 0; m < 12; ++m) {
        const SummaryTotals t = statisticsTable(db, p, months[m]);
        for (int s = 0; s < cases.series.size(); ++s) {
            EXPECT_EQ(cases.series[s].values[m], t.casesByDoctor.value(cases.series[s].name)) << m;
            EXPECT_EQ(points.series[s].values[m], t.pointsByDoctor.value(points.series[s].name)) << m;
        }
    }
    ASSERT_EQ(cases.series.size(), 2);
    EXPECT_EQ(cases.series[0].name, "12345 Dr Fog Elek");
    // November: four cases and 150 × 5 + 40 × 2 points of 12345, the correction case of 22222.
    EXPECT_EQ(cases.series[0].values[11], 4);
    EXPECT_EQ(points.series[0].values[11], 830);
    EXPECT_EQ(cases.series[1].values[11], 1);
    EXPECT_EQ(cases.series[0].values[5], 1); // May
    EXPECT_EQ(points.series[0].values[5], 450);
    double year = 0;
    for (double v : cases.series[0].values)
        year += v;
    EXPECT_EQ(year, 5); // the case of November 2025 is outside

    // The bars: November's procedures per category as the summary list sums them.
    const ChartFigures& cats = w.figures(kChartCategories);
    const SummaryTotals nov = statisticsTable(db, p, QDate(2026, 11, 1));
    ASSERT_EQ(cats.categories, nov.proceduresByCategory.keys());
    EXPECT_EQ(cats.series[0].values, QVector<double>::fromList(nov.proceduresByCategory.values()));
    ASSERT_EQ(cats.categories.size(), 2);
    EXPECT_TRUE(cats.categories[0].startsWith("01"));
    EXPECT_EQ(cats.series[0].values, QVector<double>({7, 1}));

    // Minimum time: the computation of each month for doctors 12345 and 22222 at 123456789.
    const ChartFigures& mt = w.figures(kChartMinimumTime);
    ASSERT_EQ(mt.series.size(), 2);
    const MinidoResult r = computeMinimumTime(
        db, {"2026.11.01.", "2026.11.30.", listOfCodes(p.doctors), p.surgeries[0]}, QDate());
    // 30 + 0.9 × 10, 30 + 0.9 × 30, 60 and 10 minutes.
    EXPECT_EQ(r.totalMinutes, 166);
    EXPECT_DOUBLE_EQ(mt.series[0].values[11], 166.0 / 60);
    EXPECT_DOUBLE_EQ(mt.series[0].values[5], 90.0 / 60);
    EXPECT_DOUBLE_EQ(mt.series[1].values[0], monthlyHours(20));
    EXPECT_EQ(w.table(kChartMinimumTime)->item(11, 0)->text(), "2,8");

    // Printed through the print frame: the options dialog, then the page as PDF with the figures.
    const QString pdf = home.file("pontok.pdf");
    {
        PrintDriver driver;
        driver.file = pdf;
        w.showChart(kChartPoints);
        w.btnNyomtatas->click();
        EXPECT_EQ(driver.options, 1);
    }
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Pontszám orvosonként")) << text.toStdString();
    EXPECT_TRUE(text.contains("830"));
    EXPECT_TRUE(text.contains("2026.05."));

    // "Mentés képként": PNG or PDF by the name chosen, a name without either gets ".png"; a file that
    // cannot be written is told.
    w.showChart(kChartCategories);
    ui::script().fileAnswers << home.file("kategoriak.pdf") << home.file("kategoriak")
                             << "/nincs/ilyen/mappa/x.png";
    w.btnMentes->click();
    EXPECT_TRUE(pdfText(home.file("kategoriak.pdf")).contains("Beavatkozások térítési kategóriánként"));
    w.btnMentes->click();
    EXPECT_FALSE(QImage(home.file("kategoriak.png")).isNull());
    w.btnMentes->click();
    ASSERT_EQ(ui::script().shown.size(), 1);
    EXPECT_TRUE(ui::script().shown[0].text.startsWith("A file nem hozható létre"));
}

TEST_F(StatCharts, PrintedPageKeepsItsPictureInSnapshotAndHtml) {
    TestHome home;
    buildMonths(home.db());
    TfrmStatChart w(novemberParams(home.db()), QDate(2026, 11, 1), kChartCategories);
    const print::Document doc = w.document(kChartCategories);
    ASSERT_EQ(doc.pages.size(), 1);
    ASSERT_EQ(doc.pages[0].images.size(), 1);
    EXPECT_FALSE(QImage::fromData(doc.pages[0].images[0].png, "PNG").isNull());
    print::Document back;
    ASSERT_TRUE(print::loadSnapshot(print::saveSnapshot(doc), &back));
    ASSERT_EQ(back.pages[0].images.size(), 1);
    EXPECT_EQ(back.pages[0].images[0].png, doc.pages[0].images[0].png);
    EXPECT_TRUE(print::toHtml(doc).contains("src=\"data:image/png;base64,"));
    // A picture entry without its bytes is refused, not read as an empty picture.
    EXPECT_FALSE(print::loadSnapshot(R"({"format":"zelkor-report-snapshot","version":1,"pageWidth":297,)"
                                     R"("pageHeight":210,"pages":[{"images":[[1,2,3,4]]}]})",
                                     &back));
}

TEST_F(StatCharts, StatWindowButtonAndGaugeOpenTheCharts) {
    TestHome home;
    Database& db = home.db();
    buildMonths(db);
    IniWrite("Database", "defaultOrvos", "12345");
    IniWrite("Database", "defaultRendelo", "123456789");

    // "Grafikonok" follows the choices and opens the twelve months ending with the end date's.
    {
        TfrmStat s;
        EXPECT_TRUE(s.btnGrafikon->isEnabled());
        for (int i = 0; i < s.CheckListBox1->count(); ++i)
            s.CheckListBox1->item(i)->setCheckState(Qt::Unchecked);
        EXPECT_FALSE(s.btnGrafikon->isEnabled());
        s.CheckListBox1->item(0)->setCheckState(Qt::Checked);
        EXPECT_TRUE(s.btnGrafikon->isEnabled());
        int opened = 0;
        gui::setDialogDriver([&](QDialog* d) {
            auto* c = qobject_cast<TfrmStatChart*>(d);
            if (!c) return int(QDialog::Rejected);
            ++opened;
            EXPECT_EQ(c->current(), kChartCases);
            EXPECT_EQ(c->figures(kChartCases).categories.last(), "2026.11.");
            EXPECT_EQ(c->figures(kChartCases).series.size(), 1);
            return int(QDialog::Accepted);
        });
        s.btnGrafikon->click();
        EXPECT_EQ(opened, 1);
        gui::setDialogDriver({});
    }

    // A click on the gauge: the minimum-time chart of the settings' doctor and surgery, the current
    // month last; its last bar is the gauge's own computation.
    CaseRow c;
    c.felvDatum = "2026.12.03.";
    insertProc(db, {insertCase(db, c), "TA111", "", "11", "O", 2});
    TfrmFo fo;
    ASSERT_TRUE(gui::runStep(names::kStepMinido, &fo));
    ASSERT_FALSE(fo.colortrack->isHidden());
    const MinidoResult gauge = lastMinidoResult();
    EXPECT_EQ(gauge.totalMinutes, 90); // with the fixture's case of December 1st
    int opened = 0;
    gui::setDialogDriver([&](QDialog* d) {
        auto* ch = qobject_cast<TfrmStatChart*>(d);
        if (!ch) return int(QDialog::Rejected);
        ++opened;
        EXPECT_EQ(ch->current(), kChartMinimumTime);
        const ChartFigures& f = ch->figures(kChartMinimumTime);
        EXPECT_EQ(f.categories.last(), "2026.12.");
        EXPECT_DOUBLE_EQ(f.series[0].values.last(), double(gauge.totalMinutes) / 60);
        EXPECT_DOUBLE_EQ(f.series[1].values.last(), monthlyHours(gauge.oraszam));
        return int(QDialog::Accepted);
    });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), fo.colortrack->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), fo.colortrack->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(fo.colortrack, &press);
    QApplication::sendEvent(fo.colortrack, &release);
    EXPECT_EQ(opened, 1);
    gui::setDialogDriver({});

    // The administrator gets no minimum time: the chart stays empty and says why.
    AppState::instance().currentUser = "admin";
    TfrmStatChart admin(novemberParams(db), QDate(2026, 11, 1), kChartMinimumTime);
    EXPECT_TRUE(admin.figures(kChartMinimumTime).series.isEmpty());
    EXPECT_TRUE(admin.findChild<QLabel*>("lblNote4")->isVisibleTo(&admin));
}
