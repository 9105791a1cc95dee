// Draws the pictures of the dental status chart (see CMakeLists.txt beside this file):
//   <data>/images/fogstatusz.png            the two arches, 203 × 369
//   <data>/images/cursors/<TOOL>.png        the seven tool cursors, 32 × 32, hot spot in the middle
//   <data>/home/Images/<SYMBOL>.BMP         the six finding symbols, 28 × 28, white is transparent
//   <data>/home/Images/TOROLVE.JPG          the picture of the clearing tool
// Every tooth centre is checked against the click rectangles of the chart.

#include "patients/toothchart.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

using namespace zk;

namespace {

// Tooth centre in the picture, direction of the arch there (degrees), size along and across.
struct Tooth {
    double x, y, angle, along, across;
};
constexpr Tooth kTeeth[kChartPositions] = {
    {37.0, 37.0, 90, 22.7, 32},     {37.9, 60.3, 86, 24.0, 33},     {40.8, 85.5, 81, 26.7, 34},
    {45.4, 107.0, 75, 17.3, 26},    {50.8, 124.1, 69, 18.7, 25},    {58.9, 141.7, 60, 20.0, 24},
    {70.2, 156.5, 43, 17.3, 18},    {88.0, 164.5, 0, 22.7, 17},     {110.0, 164.0, 180, 22.5, 17},
    {128.1, 156.8, 141, 17.2, 18},  {140.1, 142.8, 123, 19.9, 24},  {149.0, 125.7, 113, 18.5, 25},
    {154.8, 108.9, 106, 17.2, 26},  {159.8, 87.6, 100, 26.5, 34},   {163.1, 62.6, 95, 23.8, 33},
    {164.0, 39.5, 90, 22.5, 32},    {34.5, 333.5, -90, 24.8, 30},   {36.0, 308.2, -83, 26.0, 31},
    {40.9, 282.0, -75, 27.2, 32},   {48.0, 260.9, -67, 17.3, 24},   {56.0, 245.5, -58, 17.3, 22},
    {66.7, 232.0, -45, 17.3, 22},   {79.7, 222.6, -25, 14.9, 17},   {93.5, 219.5, 0, 13.6, 16},
    {108.5, 221.0, 180, 13.7, 16},  {122.0, 225.2, -148, 14.9, 17}, {133.7, 236.3, -127, 17.4, 22},
    {142.6, 251.2, -116, 17.4, 22}, {149.2, 267.4, -108, 17.4, 24}, {154.9, 289.1, -102, 27.4, 32},
    {158.8, 315.5, -95, 26.2, 31},  {160.0, 341.0, -90, 24.9, 30},
};

// Kind by place from the midline: 1-2 incisors, 3 canine, 4-5 premolars, 6-8 molars.
int placeFromMidline(int position) {
    const int i = (position - 1) % 16; // 0-15 along an arch
    return i < 8 ? 8 - i : i - 7;
}

void drawArchBand(QPainter& p, int first) {
    QPainterPath path;
    path.moveTo(kTeeth[first].x, kTeeth[first].y);
    for (int i = first + 1; i < first + 16; ++i)
        path.lineTo(kTeeth[i].x, kTeeth[i].y);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(240, 190, 195), 40, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(QColor(229, 160, 168), 1.2));
    p.drawPath(QPainterPathStroker(QPen(Qt::black, 40, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin))
                   .createStroke(path)
                   .simplified());
}

void drawTooth(QPainter& p, int position) {
    const Tooth& t = kTeeth[position - 1];
    const int place = placeFromMidline(position);
    p.save();
    p.translate(t.x, t.y);
    p.rotate(t.angle);
    const double w = t.along * 0.9, h = t.across * 0.85;
    const QRectF body(-w / 2, -h / 2, w, h);
    QLinearGradient g(0, -h / 2, 0, h / 2);
    g.setColorAt(0, QColor(255, 255, 250));
    g.setColorAt(1, QColor(236, 232, 214));
    p.setBrush(g);
    p.setPen(QPen(QColor(110, 100, 90), 1));
    const double r = place <= 3 ? 4 : 6;
    p.drawRoundedRect(body, r, r);
    p.setPen(QPen(QColor(170, 160, 145), 0.8));
    if (place >= 6) { // molars: a cross of grooves
        p.drawLine(QPointF(-w / 2 + 3, 0), QPointF(w / 2 - 3, 0));
        p.drawLine(QPointF(0, -h / 2 + 4), QPointF(0, h / 2 - 4));
    } else if (place >= 4) { // premolars: one groove between the two cusps
        p.drawLine(QPointF(-w / 2 + 3, 0), QPointF(w / 2 - 3, 0));
    } else if (place == 3) { // canine: a cusp tip
        p.drawEllipse(QPointF(0, 0), 1.5, 1.5);
    }
    p.restore();
}

QImage chart() {
    QImage img(chartPictureSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawArchBand(p, 0);
    drawArchBand(p, 16);
    for (int pos = 1; pos <= kChartPositions; ++pos)
        drawTooth(p, pos);
    // Midline and the sides of the patient.
    p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DashLine));
    p.drawLine(QPointF(99.5, 17), QPointF(99.5, 351));
    p.setPen(QColor(90, 90, 90));
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(0, 178, 203, 14), Qt::AlignCenter, QStringLiteral("J                               B"));
    p.drawText(QRectF(70, 2, 60, 14), Qt::AlignCenter, QStringLiteral("felső"));
    p.drawText(QRectF(70, 352, 60, 14), Qt::AlignCenter, QStringLiteral("alsó"));
    return img;
}

// A shape given in fractions of the symbol's size.
QPolygonF scaled(std::initializer_list<QPointF> points, double size) {
    QPolygonF out;
    for (const QPointF& pt : points)
        out << pt * size;
    return out;
}

// The finding symbols, 28 × 28 on white (white is drawn transparent).
void drawSymbol(QPainter& p, int tool, double s) {
    p.setRenderHint(QPainter::Antialiasing);
    const double c = s / 2;
    switch (tool) {
    case tfMissing: // a red cross over the place of the tooth
        p.setPen(QPen(QColor(200, 20, 20), s / 7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.2, s * 0.2), QPointF(s * 0.8, s * 0.8));
        p.drawLine(QPointF(s * 0.8, s * 0.2), QPointF(s * 0.2, s * 0.8));
        break;
    case tfCaries: // a dark cavity
        p.setPen(QPen(QColor(60, 40, 20), 1));
        p.setBrush(QColor(90, 60, 30));
        p.drawEllipse(QPointF(c, c), s * 0.3, s * 0.24);
        p.setBrush(QColor(30, 20, 10));
        p.drawEllipse(QPointF(c + 1, c + 1), s * 0.14, s * 0.11);
        break;
    case tfFilled: // a grey-blue filling
        p.setPen(QPen(QColor(40, 60, 110), 1.5));
        p.setBrush(QColor(110, 140, 200));
        p.drawRoundedRect(QRectF(s * 0.22, s * 0.3, s * 0.56, s * 0.4), 3, 3);
        break;
    case tfPulpitis: // red pulp with a warning ring
        p.setPen(QPen(QColor(230, 120, 0), s / 10));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(c, c), s * 0.36, s * 0.36);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(210, 0, 30));
        p.drawEllipse(QPointF(c, c), s * 0.16, s * 0.16);
        break;
    case tfProsthesis: // a green bridge
        p.setPen(QPen(QColor(0, 110, 50), s / 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(120, 200, 140));
        p.drawPolygon(scaled(
            {{.15, .65}, {.15, .3}, {.85, .3}, {.85, .65}, {.65, .65}, {.65, .48}, {.35, .48}, {.35, .65}},
            s));
        break;
    case tfCrown: // a golden crown
        p.setPen(QPen(QColor(150, 100, 0), s / 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(245, 195, 40));
        p.drawPolygon(
            scaled({{.15, .75}, {.12, .3}, {.32, .5}, {.5, .22}, {.68, .5}, {.88, .3}, {.85, .75}}, s));
        break;
    case tfClear: { // an eraser
        p.save();
        p.translate(c, c);
        p.rotate(-35);
        p.setPen(QPen(QColor(60, 60, 60), 1.2));
        p.setBrush(QColor(240, 120, 150));
        p.drawRoundedRect(QRectF(-s * 0.38, -s * 0.16, s * 0.45, s * 0.32), 2, 2);
        p.setBrush(QColor(90, 140, 220));
        p.drawRoundedRect(QRectF(s * 0.07, -s * 0.16, s * 0.3, s * 0.32), 2, 2);
        p.restore();
        break;
    }
    default:
        break;
    }
}

QImage symbol(int tool) {
    QImage img(chartSymbolSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    drawSymbol(p, tool, img.width());
    return img;
}

// A cursor: cross hair at the hot spot (16, 16), the tool's symbol small at the lower right.
QImage cursor(int tool) {
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(16, 2, 16, 13);
    p.drawLine(2, 16, 13, 16);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(16, 2, 16, 13);
    p.drawLine(2, 16, 13, 16);
    p.translate(15, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawEllipse(QRectF(0, 0, 17, 17));
    drawSymbol(p, tool, 17);
    return img;
}

bool save(const QImage& img, const QString& path, const char* format) {
    QDir().mkpath(QFileInfo(path).path());
    if (!img.save(path, format, QByteArray(format) == "JPG" ? 95 : -1)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: mkchartimages DATA_DIR\n");
        return 2;
    }
    const QString data = QString::fromLocal8Bit(argv[1]);
    // The picture and the click rectangles must fit each other.
    for (int pos = 1; pos <= kChartPositions; ++pos) {
        const Tooth& t = kTeeth[pos - 1];
        if (chartPositionAt(QPoint(qRound(t.x), qRound(t.y))) != pos) {
            std::fprintf(stderr, "tooth %d lies outside its click rectangle\n", pos);
            return 1;
        }
    }
    bool ok = save(chart(), data + QStringLiteral("/images/fogstatusz.png"), "PNG");
    const char* cursors[] = {"", "FOGHIANY", "AMALGAM", "TOMOTT", "FOGBEL", "PROTESIS", "CORONA", "TOROL"};
    for (int tool = tfMissing; tool <= tfClear; ++tool) {
        ok &= save(cursor(tool),
                   data + QStringLiteral("/images/cursors/%1.png").arg(QString::fromLatin1(cursors[tool])),
                   "PNG");
        if (tool <= tfCrown)
            ok &= save(symbol(tool), data + QStringLiteral("/home/Images/") + symbolFileName(tool), "BMP");
    }
    ok &= save(symbol(tfClear), data + QStringLiteral("/home/Images/TOROLVE.JPG"), "JPG");
    return ok ? 0 : 1;
}
