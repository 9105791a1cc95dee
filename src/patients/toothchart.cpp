/*
 * Holds the fixed geometry of the tooth chart and the model of one patient's marks. A 32-row table
 * gives each position its click rectangle and symbol anchor. chartPositions turns that table into
 * rectangles once, and chartPositionAt looks up a picture point in them. Tool numbers index the
 * hint and symbol-file tables, and symbolPath finds the symbol file in an Images directory.
 * ToothStatus keeps one finding per position: load reads stored fog values through mark, and
 * values gives them back as text.
 */
#include "patients/toothchart.h"

#include <QDir>
#include <QFileInfo>

namespace zk {

namespace {
// Click rectangle x from-to, y from-to, and the symbol's anchor; drawn to fit the shipped picture
// (tools/chartimages makes the picture from the same tooth centres).
constexpr int kTable[kChartPositions][6] = {
    {20, 54, 28, 46, 23, 61},       {24, 52, 49, 71, 34, 84},       {26, 56, 72, 96, 37, 110},
    {33, 57, 97, 115, 41, 131},     {39, 63, 116, 132, 47, 148},    {46, 71, 133, 149, 55, 166},
    {60, 80, 150, 167, 66, 180},    {83, 93, 156, 173, 88, 190},    {106, 114, 156, 172, 110, 190},
    {118, 138, 150, 167, 124, 181}, {128, 153, 135, 149, 136, 167}, {137, 161, 118, 134, 145, 150},
    {143, 167, 99, 117, 151, 133},  {144, 175, 76, 98, 156, 112},   {149, 177, 52, 74, 159, 87},
    {148, 180, 31, 48, 168, 65},    {20, 49, 321, 346, 23, 360},    {22, 50, 296, 320, 32, 332},
    {26, 56, 272, 295, 37, 306},    {36, 60, 254, 271, 44, 285},    {45, 67, 239, 253, 52, 270},
    {55, 73, 221, 238, 63, 256},    {74, 88, 214, 231, 76, 247},    {89, 98, 211, 228, 90, 240},
    {105, 112, 213, 229, 105, 240}, {113, 127, 216, 234, 118, 249}, {128, 145, 225, 243, 130, 260},
    {132, 154, 244, 259, 139, 275}, {138, 161, 260, 277, 145, 291}, {140, 170, 279, 302, 151, 313},
    {145, 172, 303, 328, 155, 339}, {140, 180, 329, 353, 173, 365},
};

// Indexed by tool number, so entry 0 is never used. Tool 7 has a hint but no file name, which
// makes symbolPath return "" for it.
const char* const kHints[] = {"",         "Foghiány", "Lyukas fog",     "Tömött fog", "fogbél gyulladás",
                              "Protézis", "Korona",   "Jelölés törlése"};
const char* const kFiles[] = {"",           "FOGHIANY.BMP", "AMALGAM.BMP", "TOMOTT.BMP",
                              "FOGBEL.BMP", "PROTESIS.BMP", "CORONA.BMP",  ""};
} // namespace

QSize chartPictureSize() {
    return {203, 369};
}
QPoint chartPictureOffset() {
    return {10, 38};
}
// The panel is the picture plus its offset: 203 + 10 = 213 wide and 369 + 38 = 407 high.
QSize chartPanelSize() {
    return {213, 407};
}
QSize chartSymbolSize() {
    return {28, 28};
}

const std::array<ChartPosition, kChartPositions>& chartPositions() {
    // Built on the first call only. Row 1, {20, 54, 28, 46, 23, 61}, becomes the rectangle from
    // (20, 28) to (54, 46), 35 × 19 since both corners belong to it, with the anchor at (23, 61).
    static const std::array<ChartPosition, kChartPositions> positions = [] {
        std::array<ChartPosition, kChartPositions> p;
        for (int i = 0; i < kChartPositions; ++i) {
            const int* t = kTable[i];
            p[i] = {QRect(QPoint(t[0], t[2]), QPoint(t[1], t[3])), QPoint(t[4], t[5])};
        }
        return p;
    }();
    return positions;
}

int chartPositionAt(const QPoint& pt) {
    const auto& positions = chartPositions();
    // Rectangles are tried in position order, so where two overlap the lower position number wins.
    for (int i = 0; i < kChartPositions; ++i)
        if (positions[i].click.contains(pt)) return i + 1;
    return 0;
}

QString toolHint(int tool) {
    return tool >= 1 && tool <= 7 ? QString::fromUtf8(kHints[tool]) : QString();
}
QString symbolFileName(int tool) {
    return tool >= 1 && tool <= 7 ? QString::fromLatin1(kFiles[tool]) : QString();
}

QString symbolPath(const QString& imagesDir, int tool) {
    const QString name = symbolFileName(tool);
    if (name.isEmpty()) return QString();
    const QDir dir(imagesDir);
    // An exact name is preferred; otherwise the first case-insensitive match in the directory
    // listing is used.
    if (QFileInfo::exists(dir.filePath(name))) return dir.filePath(name);
    // Homes carried over from elsewhere may spell the names in lower case.
    for (const QString& f : dir.entryList(QDir::Files))
        if (f.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(f);
    return QString();
}

void ToothStatus::mark(int position, int tool, bool symbolAvailable) {
    if (position < 1 || position > kChartPositions) return;
    // Tool 0, tool 7, any other number and a finding without a drawable symbol all leave the
    // position at tfNone.
    m_marks[position - 1] = tool >= tfMissing && tool <= tfCrown && symbolAvailable ? tool : tfNone;
}

void ToothStatus::load(const QStringList& values, const std::function<bool(int)>& symbolAvailable,
                       QStringList* rejected) {
    // Clearing first leaves empty any position past the end of a short list.
    clear();
    for (int i = 0; i < kChartPositions && i < values.size(); ++i) {
        const QString v = values[i].trimmed();
        if (v.isEmpty()) continue;
        bool ok = false;
        const int n = v.toInt(&ok);
        // "x" in the fifth value adds "fog5" to rejected. A whole number out of range, such as
        // "9", is not rejected; it just leaves the position empty.
        if (!ok) {
            if (rejected) rejected->append(QStringLiteral("fog%1").arg(i + 1));
            continue;
        }
        // symbolAvailable is asked only for 1-6. An empty function counts as no symbol, so nothing
        // is marked.
        mark(i + 1, n, symbolAvailable && n >= tfMissing && n <= tfCrown && symbolAvailable(n));
    }
}

QStringList ToothStatus::values() const {
    QStringList out;
    for (int m : m_marks)
        out << (m ? QString::number(m) : QString());
    return out;
}

} // namespace zk
