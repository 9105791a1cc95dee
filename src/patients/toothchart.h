#pragma once
// The dental status chart of the patient card: 32 positions on a picture of both arches, one
// finding per position, kept in Betegtorzs.fog1 … fog32 as the finding's number in text.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace zk {

// Findings, numbered as they are stored; the clearing tool is number 7.
enum ToothFinding {
    tfNone = 0,
    tfMissing = 1,
    tfCaries = 2,
    tfFilled = 3,
    tfPulpitis = 4,
    tfProsthesis = 5,
    tfCrown = 6,
    tfClear = 7
};
constexpr int kChartPositions = 32;

struct ChartPosition {
    QRect click;   // in picture coordinates, both ends inclusive
    QPoint anchor; // top left of the 28 × 28 symbol, in chart-panel coordinates
};

// The picture of the arches is 203 × 369; the panel that shows it puts it at pictureOffset(),
// and the symbols are placed on the panel at the anchors.
QSize chartPictureSize();
QPoint chartPictureOffset();
QSize chartPanelSize();
QSize chartSymbolSize();
// Position 1-32 at index 0-31: 1-16 along the upper arch from left to right, 17-32 along the
// lower arch from the left end through the middle (24, 25) to the right end.
const std::array<ChartPosition, kChartPositions>& chartPositions();
// Position (1-32) whose click rectangle holds a point of the picture, 0 when none.
int chartPositionAt(const QPoint& picturePoint);

// Tool hints and the file names of their symbols in the Images directory ("" for clearing).
QString toolHint(int tool);
QString symbolFileName(int tool);
// The symbol file of a finding in an Images directory, matched without regard to case; "" when
// the file is missing.
QString symbolPath(const QString& imagesDir, int tool);

// Marks of one patient: finding 1-6 per position, 0 for an empty one.
class ToothStatus {
  public:
    int at(int position) const { return m_marks[position - 1]; }
    void clear() { m_marks.fill(0); }
    // Marking with a tool: the old symbol goes; a finding 1-6 whose symbol can be drawn takes its
    // place; clearing, no tool or a missing symbol leave the position empty.
    void mark(int position, int tool, bool symbolAvailable);

    // Showing stored values: a whole number 1-6 whose symbol can be drawn is marked; other whole
    // numbers and empty values leave the position empty. A value that is no whole number cannot
    // be shown either: the position stays empty and the field's name is added to rejected.
    void load(const QStringList& values, const std::function<bool(int tool)>& symbolAvailable,
              QStringList* rejected = nullptr);
    // fog1 … fog32 for saving: the finding's number as text, "" for an empty position.
    QStringList values() const;

  private:
    std::array<int, kChartPositions> m_marks{};
};

} // namespace zk
