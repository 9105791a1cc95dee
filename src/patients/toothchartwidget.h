#pragma once
// The dental status chart of the "Fogstátusz" sub-page: the seven tool pictures and the panel with
// the picture of both arches, on which a click marks the position under the mouse.

#include "patients/toothchart.h"

#include <QPixmap>
#include <QWidget>

class QLabel;
class QToolButton;

namespace zk {

class ToothChartPanel;

class TToothChart : public QWidget {
    Q_OBJECT
  public:
    explicit TToothChart(QWidget* parent = nullptr);

    // Reads the symbol files from the Images directory of the home (again on every call, so that
    // a file put there later is used).
    void loadSymbols();

    // The tool whose picture is inverted (1-7), 0 for none.
    int tool() const { return m_tool; }
    // Clicking a tool picture: inverts it and restores the others; clicking the inverted one
    // again leaves no tool chosen.
    void chooseTool(int tool);
    // A click on the chart at a point of the picture.
    void markAt(const QPoint& picturePoint);

    // Shows a patient's stored values (fog1 … fog32, in order) and saves them back.
    void showValues(const QStringList& values);
    QStringList values() const { return m_status.values(); }
    const ToothStatus& status() const { return m_status; }
    void clear();
    // Positions whose stored value could not be shown (not a whole number).
    const QStringList& rejected() const { return m_rejected; }

    void setMarkingEnabled(bool on);
    bool symbolAvailable(int tool) const { return tool >= 1 && tool <= 6 && !m_symbols[tool].isNull(); }
    const QPixmap& symbol(int tool) const { return m_symbols[tool]; }

    ToothChartPanel* panel() const { return m_panel; }
    QToolButton* toolButton(int tool) const { return m_buttons[tool]; }

  Q_SIGNALS:
    void changed();

  private:
    void updateToolPictures();

    ToothChartPanel* m_panel;
    QToolButton* m_buttons[8] = {};
    QLabel* m_note;
    QPixmap m_symbols[8];
    QPixmap m_toolPictures[8];
    ToothStatus m_status;
    QStringList m_rejected;
    int m_tool = 0;
    bool m_marking = true;
};

// The picture with the drawn symbols; clicks go to the chart.
class ToothChartPanel : public QWidget {
    Q_OBJECT
  public:
    explicit ToothChartPanel(TToothChart* chart);
    QSize sizeHint() const override { return chartPanelSize(); }
    QSize minimumSizeHint() const override { return chartPanelSize(); }
    // Panel coordinates of a point of the picture.
    static QPoint toPanel(const QPoint& picturePoint) { return picturePoint + chartPictureOffset(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

  private:
    TToothChart* m_chart;
    QPixmap m_picture;
};

} // namespace zk
