/*
 * Turns a recept::Form into painted output. geometryOf gives device pixels per millimetre and, for
 * a printer not in full-page mode, the shift between the paper and the printable area. bodyChars
 * flattens the rich-text body into one styled record per character, with '\r' at each line or
 * paragraph break. drawPrescription paints the marks that layout(form) yields at their millimetre
 * positions. writePdf runs the same drawing onto an A4 page, so the preview and the printout share
 * one path.
 */
#include "printing/receptdraw.h"

#include "data/safefile.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <cmath>

namespace zk::recept {

// 25.4 mm per inch: at 600 dpi a millimetre is about 23.62 pixels. Offsets are zero because
// painting starts at the device's origin.
Geometry geometryOf(const QPaintDevice& device) {
    return {device.logicalDpiX() / 25.4, device.logicalDpiY() / 25.4, 0, 0};
}

Geometry geometryOf(const QPrinter& printer) {
    Geometry g = geometryOf(static_cast<const QPaintDevice&>(printer));
    // Outside full-page mode the painter's origin is the printable area's corner, so the offset is
    // negative. With a 4 mm left margin, a mark placed at 10 mm is drawn 6 mm into the printable
    // area, which is 10 mm from the paper edge.
    if (!printer.fullPage()) {
        const QRectF paper = printer.paperRect(QPrinter::Millimeter);
        const QRectF page = printer.pageRect(QPrinter::Millimeter);
        g.offsetX = paper.left() - page.left();
        g.offsetY = paper.top() - page.top();
    }
    return g;
}

QVector<BodyChar> bodyChars(const QTextDocument& doc) {
    QVector<BodyChar> out;
    const QFont base = doc.defaultFont();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // One '\r' record goes between blocks, none before the first, so n paragraphs give n - 1
        // breaks.
        if (b != doc.begin()) out << BodyChar{QLatin1Char('\r')};
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid()) continue;
            // Resolving against the default font fills every property the fragment leaves unset,
            // such as the Arial family.
            const QFont font = f.charFormat().font().resolve(base);
            BodyChar c;
            c.family = font.family();
            c.size = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
            c.bold = font.bold();
            c.italic = font.italic();
            c.underline = font.underline();
            for (const QChar ch : f.text()) {
                // Embedded objects such as images have no character to print and are skipped.
                if (ch == QChar::ObjectReplacementCharacter) continue;
                c.ch =
                    (ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator) ? QLatin1Char('\r') : ch;
                out << c;
            }
        }
    }
    return out;
}

void drawPrescription(QPainter& painter, const Geometry& g, const Form& form) {
    const auto px = [&](double mm, double offset, double perMm) {
        // Adds the device offset in millimetres before scaling and rounding. For example, (10 + 0)
        // × 23.62 gives 236.
        return int(std::lround((mm + offset) * perMm));
    };
    painter.save();
    painter.setPen(Qt::black);
    double penX = 0; // device x where the last text ended
    for (const Mark& m : layout(form)) {
        QFont font(m.family);
        font.setPointSizeF(m.size);
        font.setBold(m.bold);
        font.setItalic(m.italic);
        font.setUnderline(m.underline);
        painter.setFont(font);
        const int top = px(m.y, g.offsetY, g.pxPerMmY);
        // The box spans x..x+w and y..y+h. The -1 accounts for QRect's inclusive corners, and
        // TextDontClip still draws text larger than the box. A centred mark leaves penX unchanged.
        if (m.centred) {
            const int left = px(m.x, g.offsetX, g.pxPerMmX);
            const QRect box(QPoint(left, top), QPoint(px(m.x + m.w, g.offsetX, g.pxPerMmX) - 1,
                                                      px(m.y + m.h, g.offsetY, g.pxPerMmY) - 1));
            painter.drawText(box, Qt::AlignCenter | Qt::TextDontClip, m.text);
            continue;
        }
        // For a chained mark, x is a gap in millimetres after where the last text ended. No offset
        // is added because penX already contains it.
        const double left = m.chained ? penX + m.x * g.pxPerMmX : px(m.x, g.offsetX, g.pxPerMmX);
        const QFontMetricsF metrics(painter.font(), painter.device());
        // The mark's y is the top of the text, so the baseline sits one ascent lower.
        painter.drawText(QPointF(left, top + metrics.ascent()), m.text);
        penX = left + metrics.horizontalAdvance(m.text);
    }
    painter.restore();
}

bool writePdf(const Form& form, const QString& path, QString* error) {
    // Each early return skips commit(), so a failed drawing is never committed to the path.
    SafeFile file(path);
    if (!file.open(error)) return false;
    {
        QPdfWriter pdf(&file);
        pdf.setCreator(QStringLiteral("ZelKor"));
        pdf.setTitle(QStringLiteral("Recept"));
        // At 600 dpi geometryOf(pdf) gives about 23.62 pixels per millimetre, and with zero
        // margins the page starts at the paper's edge.
        pdf.setResolution(600);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                      QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&pdf)) return false;
        drawPrescription(painter, geometryOf(pdf), form);
        if (!painter.end()) return false;
    }
    return file.commit(error);
}

} // namespace zk::recept
