#pragma once
// The charts of the statistics window ("Grafikonok"): the cases and the points per doctor over the
// last twelve months (lines), the month's procedures per payment category (bars) and the monthly
// minimum time used against the contracted hours. Each tab shows its chart with its figures in a
// table beside it; "Nyomtatás" prints the chart and the table through the print frame and
// "Mentés képként" saves them as PNG or PDF. A chart's figures are read when its tab is first shown.

#include "printing/document.h"
#include "stat/statcharts.h"
#include "stat/statparams.h"

#include <QDialog>
#include <QImage>
#include <QVector>

class QChart;
class QChartView;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace zk {

// The charts in the order of their tabs (the argument of names::kStatChart).
enum StatChart {
    kChartCases = 0,
    kChartPoints = 1,
    kChartCategories = 2,
    kChartMinimumTime = 3,
    kChartCount
};

class TfrmStatChart : public QDialog {
    Q_OBJECT
  public:
    // The charts of p's doctors, surgeries and categories; the twelve months end with the month of
    // `month`, whose procedures the bar chart shows. `first` is the tab shown first.
    TfrmStatChart(const stat::StatParams& p, const QDate& month, int first = kChartCases,
                  QWidget* parent = nullptr);

    int current() const;
    void showChart(int chart);
    // The figures of a chart, read on the first call (empty when the reading failed or the chart
    // is not available).
    const stat::ChartFigures& figures(int chart);
    QChart* chart(int chart) const { return m_tabs[chart].chart; }
    QTableWidget* table(int chart) const { return m_tabs[chart].table; }
    QString title(int chart) const;
    bool available(int chart) const;

    // The chart drawn alone at a fixed size (PNG export, the printed page).
    QImage renderChart(int chart, const QSize& size);
    // The printed page: title, the chart and its table.
    print::Document document(int chart);
    // Writes the chart to path: PNG, or the printed page as PDF by the extension ".pdf".
    bool saveChart(int chart, const QString& path, QString* error);

    void btnNyomtatasClick();
    void btnMentesClick();

    QTabWidget* tabs;
    QLabel* lblChoices;
    QPushButton *btnNyomtatas, *btnMentes, *btnBezar;

  private:
    struct Tab {
        QChartView* view = nullptr;
        QChart* chart = nullptr;
        QTableWidget* table = nullptr;
        QLabel* note = nullptr;
        bool read = false;
        stat::ChartFigures figures;
    };
    void read(int chart);
    void fill(int chart);

    stat::StatParams m_params;
    QDate m_month;
    bool m_minimumTime = false;
    QVector<Tab> m_tabs;
};

// Numbers of a chart's table and printout: whole numbers, the minimum-time hours with one decimal.
QString chartFigureText(int chart, double value);

void registerStatChartWindow();

} // namespace zk
