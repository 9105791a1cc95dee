/*
 * Shows the tooth chart as a Qt widget. The tool column and the picture panel are built around a
 * ToothStatus. Symbols and tool pictures are read from the home's Images directory. Choosing a
 * tool sets the inverted picture and the cursor, and a left click on the panel goes through markAt
 * into the status, after which the panel repaints and changed is emitted. showValues loads stored
 * values and lists the ones that could not be shown under the chart.
 */
#include "patients/toothchartwidget.h"

#include "data/appstate.h"

#include <QBitmap>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace zk {

namespace {
// Cursor resource names, indexed by tool like the buttons.
const char* const kCursorNames[] = {"",       "FOGHIANY", "AMALGAM", "TOMOTT",
                                    "FOGBEL", "PROTESIS", "CORONA",  "TOROL"};

QString imagesDir() {
    return AppState::instance().homePath(QStringLiteral("Images"));
}

// Symbols are drawn transparent: the colour of the bottom-left pixel is left out.
QPixmap transparentPixmap(const QImage& img) {
    QPixmap pm = QPixmap::fromImage(img);
    if (img.isNull()) return pm;
    // The bottom-left pixel decides the colour to leave out. Every pixel of that colour becomes
    // transparent through the mask.
    const QRgb key = img.pixel(0, img.height() - 1);
    pm.setMask(QBitmap::fromImage(img.createMaskFromColor(key, Qt::MaskInColor)));
    return pm;
}
} // namespace

TToothChart::TToothChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("imgFogstatusz"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QVBoxLayout;
    for (int t = tfMissing; t <= tfClear; ++t) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("imgTool%1").arg(t));
        b->setToolTip(toolHint(t));
        b->setIconSize(chartSymbolSize());
        b->setAutoRaise(true);
        // The button index equals the tool number, so m_buttons[0] stays null.
        connect(b, &QToolButton::clicked, this, [this, t] { chooseTool(t); });
        tools->addWidget(b);
        m_buttons[t] = b;
    }
    tools->addStretch();
    layout->addLayout(tools);
    auto* right = new QVBoxLayout;
    m_panel = new ToothChartPanel(this);
    right->addWidget(m_panel);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("lblFogstatuszHiba"));
    m_note->setStyleSheet(QStringLiteral("color: #b00000"));
    m_note->setWordWrap(true);
    m_note->setVisible(false);
    right->addWidget(m_note);
    right->addStretch();
    layout->addLayout(right);
    layout->addStretch();
    // Called last because it uses the buttons and the panel built above.
    loadSymbols();
}

void TToothChart::loadSymbols() {
    const QString dir = imagesDir();
    for (int t = tfMissing; t <= tfClear; ++t) {
        // Tools 1-6 use the same file for the symbol and for the button picture. The button
        // picture is drawn without the transparency mask.
        const QString path = t == tfClear ? QString() : symbolPath(dir, t);
        m_symbols[t] = path.isEmpty() ? QPixmap() : transparentPixmap(QImage(path));
        // The clearing tool has a picture but no symbol.
        QString picture = path;
        if (t == tfClear) {
            for (const QString& name : {QStringLiteral("TOROLVE.JPG"), QStringLiteral("torolve.jpg")})
                if (QFileInfo::exists(dir + u'/' + name)) picture = dir + u'/' + name;
        }
        m_toolPictures[t] = picture.isEmpty() ? QPixmap() : QPixmap::fromImage(QImage(picture));
    }
    updateToolPictures();
    m_panel->update();
}

void TToothChart::updateToolPictures() {
    for (int t = tfMissing; t <= tfClear; ++t) {
        QToolButton* b = m_buttons[t];
        // Without a picture the button shows its hint as text, and the chosen tool is shown
        // pressed instead of inverted.
        if (m_toolPictures[t].isNull()) {
            b->setIcon(QIcon());
            b->setText(toolHint(t));
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            b->setDown(t == m_tool);
            continue;
        }
        QImage img = m_toolPictures[t].toImage();
        if (t == m_tool) img.invertPixels();
        b->setIcon(QIcon(QPixmap::fromImage(img)));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setDown(false);
    }
}

void TToothChart::chooseTool(int tool) {
    if (!m_marking) return;
    // Choosing tool 3 while 3 is chosen gives 0; any number outside 1-7 also gives 0.
    m_tool = tool == m_tool || tool < tfMissing || tool > tfClear ? 0 : tool;
    updateToolPictures();
    if (m_tool)
        m_panel->setCursor(QCursor(
            QPixmap(QStringLiteral(":/patients/cursors/%1.png").arg(QLatin1String(kCursorNames[m_tool]))), 16,
            16));
    else
        m_panel->unsetCursor();
}

void TToothChart::markAt(const QPoint& pt) {
    if (!m_marking) return;
    const int position = chartPositionAt(pt);
    if (!position) return;
    // With tool 0 or 7, symbolAvailable is false, so the click empties the position. changed is
    // emitted on every click that hits a position, even if the mark stays the same.
    m_status.mark(position, m_tool, symbolAvailable(m_tool));
    m_panel->update();
    Q_EMIT changed();
}

void TToothChart::showValues(const QStringList& values) {
    // Cleared here because load only appends to it.
    m_rejected.clear();
    m_status.load(
        values, [this](int t) { return symbolAvailable(t); }, &m_rejected);
    // A stored value that is no finding number cannot be drawn; say which, without stopping.
    m_note->setText(m_rejected.isEmpty() ? QString()
                                         : QStringLiteral("Nem megjeleníthető fogstátusz-érték: ") +
                                               m_rejected.join(QStringLiteral(", ")));
    m_note->setVisible(!m_rejected.isEmpty());
    m_panel->update();
}

void TToothChart::clear() {
    m_status.clear();
    m_rejected.clear();
    m_note->clear();
    m_note->setVisible(false);
    m_panel->update();
}

void TToothChart::setMarkingEnabled(bool on) {
    m_marking = on;
    if (!on && m_tool) chooseTool(m_tool); // puts the tool down
    for (int t = tfMissing; t <= tfClear; ++t)
        m_buttons[t]->setEnabled(on);
}

ToothChartPanel::ToothChartPanel(TToothChart* chart) : QWidget(chart), m_chart(chart) {
    setObjectName(QStringLiteral("pnlFogstatusz"));
    m_picture = QPixmap(QStringLiteral(":/patients/fogstatusz.png"));
    setFixedSize(chartPanelSize());
}

void ToothChartPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The picture goes at the offset, while the anchors are already panel coordinates. Symbols are
    // scaled into a 28 × 28 rectangle at the anchor.
    p.drawPixmap(chartPictureOffset(), m_picture);
    const auto& positions = chartPositions();
    for (int pos = 1; pos <= kChartPositions; ++pos) {
        const int t = m_chart->status().at(pos);
        // Only findings 1-6 with a loaded symbol are drawn.
        if (t && m_chart->symbolAvailable(t))
            p.drawPixmap(QRect(positions[pos - 1].anchor, chartSymbolSize()), m_chart->symbol(t));
    }
}

void ToothChartPanel::mousePressEvent(QMouseEvent* e) {
    // A panel point becomes a picture point by subtracting the offset: (40, 80) becomes (30, 42),
    // which lies in position 1's rectangle.
    if (e->button() == Qt::LeftButton) m_chart->markAt(e->position().toPoint() - chartPictureOffset());
    QWidget::mousePressEvent(e);
}

void ToothChartPanel::mouseDoubleClickEvent(QMouseEvent* e) {
    // The second press of a quick double click arrives here instead of in mousePressEvent, so it
    // is handled the same way and every click marks.
    if (e->button() == Qt::LeftButton) m_chart->markAt(e->position().toPoint() - chartPictureOffset());
    QWidget::mouseDoubleClickEvent(e);
}

} // namespace zk
