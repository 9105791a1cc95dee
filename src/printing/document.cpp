/*
 * Turns a laid-out print document into other forms. It can produce a JSON snapshot that can be
 * saved and read back, and it can export plain text, HTML and RTF. Every format walks the same
 * pages in order, and within each page the boxes, images, lines and texts, with positions in
 * millimetres. The snapshot keeps each item as a compact array, checked for length when read back.
 * The exporters map millimetres onto text columns, CSS mm units or twips.
 */
#include "printing/document.h"

#include "data/codepage.h"
#include "data/safefile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace zk::print {

namespace {

const char* const kSnapshotFormat = "zelkor-report-snapshot";
constexpr int kSnapshotVersion = 1;

// Rounds to two decimals to keep the JSON short: 12.345 gives round(1234.5) = 1235, which becomes
// 12.35.
QJsonArray nums(std::initializer_list<double> v) {
    QJsonArray a;
    for (double d : v)
        a.append(std::round(d * 100) / 100);
    return a;
}

} // namespace

QByteArray saveSnapshot(const Document& doc) {
    QJsonObject root;
    root[QStringLiteral("format")] = QLatin1String(kSnapshotFormat);
    root[QStringLiteral("version")] = kSnapshotVersion;
    root[QStringLiteral("title")] = doc.title;
    root[QStringLiteral("pageWidth")] = doc.pageWidth;
    root[QStringLiteral("pageHeight")] = doc.pageHeight;
    QJsonArray pages;
    for (const Page& p : doc.pages) {
        QJsonArray boxes, images, lines, texts;
        for (const BoxItem& b : p.boxes) {
            QJsonArray a = nums({b.x, b.y, b.w, b.h});
            a.append(b.gray);
            boxes.append(a);
        }
        for (const ImageItem& im : p.images) {
            QJsonArray a = nums({im.x, im.y, im.w, im.h});
            a.append(QString::fromLatin1(im.png.toBase64()));
            images.append(a);
        }
        for (const LineItem& l : p.lines)
            lines.append(nums({l.x1, l.y1, l.x2, l.y2, l.width}));
        for (const TextItem& t : p.texts) {
            QJsonArray a = nums({t.x, t.y, t.w, t.h, t.size});
            // Bit 1 stores bold and bit 2 stores italic; loadSnapshot takes them apart in the same
            // way.
            a.append((t.bold ? 1 : 0) | (t.italic ? 2 : 0));
            a.append(t.align);
            a.append(t.text);
            texts.append(a);
        }
        QJsonObject po;
        po[QStringLiteral("boxes")] = boxes;
        // The key is left out when a page has no images. On loading, a missing key reads as an
        // empty array.
        if (!images.isEmpty()) po[QStringLiteral("images")] = images;
        po[QStringLiteral("lines")] = lines;
        po[QStringLiteral("texts")] = texts;
        pages.append(po);
    }
    root[QStringLiteral("pages")] = pages;
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

bool loadSnapshot(const QByteArray& data, Document* doc, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    QJsonParseError pe;
    const QJsonDocument jd = QJsonDocument::fromJson(data, &pe);
    if (!jd.isObject()) return fail(QStringLiteral("A mentett nyomtatási kép sérült: ") + pe.errorString());
    const QJsonObject root = jd.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(kSnapshotFormat))
        return fail(QStringLiteral("Ismeretlen nyomtatási kép formátum."));
    // A missing version reads as 0 and is accepted; only a newer version is refused.
    if (root.value(QStringLiteral("version")).toInt() > kSnapshotVersion)
        return fail(QStringLiteral("A nyomtatási kép újabb programváltozattal készült."));
    // Items are built into a local document, so *doc is left unchanged when any check fails.
    Document d;
    d.title = root.value(QStringLiteral("title")).toString();
    // A missing page size falls back to 210 × 297.
    d.pageWidth = root.value(QStringLiteral("pageWidth")).toDouble(210);
    d.pageHeight = root.value(QStringLiteral("pageHeight")).toDouble(297);
    if (d.pageWidth <= 0 || d.pageHeight <= 0)
        return fail(QStringLiteral("A mentett nyomtatási kép sérült."));
    for (const QJsonValue& pv : root.value(QStringLiteral("pages")).toArray()) {
        const QJsonObject po = pv.toObject();
        Page p;
        for (const QJsonValue& v : po.value(QStringLiteral("boxes")).toArray()) {
            const QJsonArray a = v.toArray();
            // Extra elements after the required ones are ignored.
            if (a.size() < 5) return fail(QStringLiteral("A mentett nyomtatási kép sérült."));
            p.boxes.append(
                {a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble(), a[4].toInt()});
        }
        for (const QJsonValue& v : po.value(QStringLiteral("images")).toArray()) {
            const QJsonArray a = v.toArray();
            if (a.size() < 5 || !a[4].isString())
                return fail(QStringLiteral("A mentett nyomtatási kép sérült."));
            p.images.append({a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble(),
                             QByteArray::fromBase64(a[4].toString().toLatin1())});
        }
        for (const QJsonValue& v : po.value(QStringLiteral("lines")).toArray()) {
            const QJsonArray a = v.toArray();
            if (a.size() < 5) return fail(QStringLiteral("A mentett nyomtatási kép sérült."));
            p.lines.append(
                {a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble(), a[4].toDouble()});
        }
        for (const QJsonValue& v : po.value(QStringLiteral("texts")).toArray()) {
            const QJsonArray a = v.toArray();
            if (a.size() < 8) return fail(QStringLiteral("A mentett nyomtatási kép sérült."));
            TextItem t;
            t.x = a[0].toDouble();
            t.y = a[1].toDouble();
            t.w = a[2].toDouble();
            t.h = a[3].toDouble();
            t.size = a[4].toDouble();
            t.bold = a[5].toInt() & 1;
            t.italic = a[5].toInt() & 2;
            // Clamped because the HTML and RTF exporters index their three-entry alignment tables
            // with it.
            t.align = std::clamp(a[6].toInt(), 0, 2);
            t.text = a[7].toString();
            p.texts.append(t);
        }
        d.pages.append(p);
    }
    *doc = d;
    return true;
}

bool writeSnapshotFile(const Document& doc, const QString& path) {
    return writeFileSafely(path, saveSnapshot(doc));
}

bool readSnapshotFile(const QString& path, Document* doc, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("A file nem nyitható meg: ") + path;
        return false;
    }
    return loadSnapshot(f.readAll(), doc, error);
}

// ---- plain text -------------------------------------------------------------------------------

QByteArray toPlainText(const Document& doc) {
    // Ten columns and six lines per inch.
    constexpr double mmPerColumn = 25.4 / 10;
    constexpr double mmPerLine = 25.4 / 6;
    QString out;
    for (int pi = 0; pi < doc.pages.size(); ++pi) {
        if (pi > 0) out += QLatin1Char('\f');
        QVector<TextItem> texts = doc.pages[pi].texts;
        // Texts within 0.5 mm of each other in height count as one line and are ordered left to
        // right.
        std::stable_sort(texts.begin(), texts.end(), [](const TextItem& a, const TextItem& b) {
            if (std::abs(a.y - b.y) > 0.5) return a.y < b.y;
            return a.x < b.x;
        });
        // Every distinct height gets a line of its own, in page order, at least where 6 lines per
        // inch put it.
        QVector<QString> rows;
        double lastY = -1e9;
        int row = -1;
        for (const TextItem& t : texts) {
            // Blank texts are skipped before the row is chosen, so they never use up a row.
            if (t.text.trimmed().isEmpty()) continue;
            if (std::abs(t.y - lastY) > 0.5) {
                // A text at y = 20 mm goes to row lround(4.72) = 5. One at y = 21 mm would also
                // round to 5, so it takes row 6 instead.
                row = std::max(row + 1, int(std::lround(t.y / mmPerLine)));
                lastY = t.y;
            }
            while (rows.size() <= row)
                rows.append(QString());
            QString& line = rows[row];
            const QString text = t.text.trimmed();
            // x = 50 mm gives column lround(19.69) = 20.
            int col = int(std::lround(t.x / mmPerColumn));
            const int width = std::max(1, int(std::lround(t.w / mmPerColumn)));
            if (t.align == alRight)
                col += std::max(0, width - int(text.size()));
            else if (t.align == alCenter)
                col += std::max(0, (width - int(text.size())) / 2);
            // Texts are wider here than on paper: a text never overwrites its neighbour.
            const QString used = QString(line).remove(QRegularExpression(QStringLiteral("\\s+$")));
            // After the trimmed content of the line, at least one space is kept before the next
            // text.
            if (!used.isEmpty()) col = std::max(col, int(used.size()) + 1);
            if (line.size() < col) line += QString(col - line.size(), QLatin1Char(' '));
            line = line.left(col) + text;
        }
        // Page bodies start at the top margin; the leading empty lines are dropped.
        int first = 0;
        // Only leading empty rows are dropped; empty rows between texts stay as blank lines.
        while (first < rows.size() && rows[first].isEmpty())
            ++first;
        for (int r = first; r < rows.size(); ++r)
            out += rows[r] + QStringLiteral("\r\n");
    }
    // When toCp1250 gives a result, the text is written in that code page; otherwise it is written
    // as UTF-8 after a byte-order mark.
    if (auto cp = toCp1250(out)) return *cp;
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

// ---- HTML ---------------------------------------------------------------------------------------

namespace {

// Two-decimal millimetre values for CSS, such as "12.35mm".
QString mm(double v) {
    return QString::number(std::round(v * 100) / 100) + QStringLiteral("mm");
}

} // namespace

QByteArray toHtml(const Document& doc) {
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"hu\">\n<head>\n<meta charset=\"utf-8\">\n<title>") +
         doc.title.toHtmlEscaped() + QStringLiteral("</title>\n<style>\n");
    h += QStringLiteral(
             "body{margin:0;background:#888;font-family:'DejaVu Sans',Arial,sans-serif;color:#000}\n"
             ".page{position:relative;overflow:hidden;background:#fff;margin:8mm auto;width:%1;height:%2}\n"
             ".t{position:absolute;white-space:pre;overflow:visible}\n"
             ".l{position:absolute;background:#000}\n"
             ".i{position:absolute}\n"
             "@media print{body{background:#fff}.page{margin:0;page-break-after:always}}\n"
             "@page{size:%1 %2;margin:0}\n")
             .arg(mm(doc.pageWidth), mm(doc.pageHeight));
    h += QStringLiteral("</style>\n</head>\n<body>\n");
    for (const Page& p : doc.pages) {
        h += QStringLiteral("<div class=\"page\">\n");
        for (const BoxItem& b : p.boxes)
            h += QStringLiteral(
                     "<div class=\"l\" style=\"left:%1;top:%2;width:%3;height:%4;background:rgb(%5,%5,%5)\">"
                     "</div>\n")
                     .arg(mm(b.x), mm(b.y), mm(b.w), mm(b.h))
                     .arg(b.gray);
        for (const ImageItem& im : p.images)
            h += QStringLiteral("<img class=\"i\" style=\"left:%1;top:%2;width:%3;height:%4\" alt=\"\" "
                                "src=\"data:image/png;base64,%5\">\n")
                     .arg(mm(im.x), mm(im.y), mm(im.w), mm(im.h), QString::fromLatin1(im.png.toBase64()));
        for (const LineItem& l : p.lines) {
            // A line becomes its bounding rectangle, at least as thick as the line. From (10, 20)
            // to (60, 20) with width 0.3, it becomes 50 mm × 0.3 mm.
            const double x = std::min(l.x1, l.x2), y = std::min(l.y1, l.y2);
            const double w = std::max(std::abs(l.x2 - l.x1), l.width),
                         ht = std::max(std::abs(l.y2 - l.y1), l.width);
            h += QStringLiteral("<div class=\"l\" style=\"left:%1;top:%2;width:%3;height:%4\"></div>\n")
                     .arg(mm(x), mm(y), mm(w), mm(ht));
        }
        for (const TextItem& t : p.texts) {
            static const char* const aligns[] = {"left", "center", "right"};
            // The font size is in points. white-space:pre in the t class keeps the text's own
            // spaces.
            h += QStringLiteral(
                     "<div class=\"t\" style=\"left:%1;top:%2;width:%3;font-size:%4pt;text-align:%5%6%7\">")
                     .arg(mm(t.x), mm(t.y), mm(t.w))
                     .arg(t.size)
                     .arg(QLatin1String(aligns[t.align]))
                     .arg(t.bold ? QStringLiteral(";font-weight:bold") : QString())
                     .arg(t.italic ? QStringLiteral(";font-style:italic") : QString());
            h += t.text.toHtmlEscaped() + QStringLiteral("</div>\n");
        }
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body>\n</html>\n");
    return h.toUtf8();
}

// ---- RTF ----------------------------------------------------------------------------------------

namespace {

int twips(double millimetres) {
    // 1440 twips per inch: 210 mm becomes lround(11905.5) = 11906.
    return int(std::lround(millimetres * 1440 / 25.4));
}

QByteArray rtfEscape(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Backslash and braces are control characters in RTF, so they are escaped.
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (auto cp = toCp1250(QString(c))) {
            out += "\\'" + QByteArray::number(uchar(cp->at(0)), 16).rightJustified(2, '0');
        } else if (u >= 0x20) {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

} // namespace

QByteArray toRtf(const Document& doc) {
    QByteArray r;
    r += "{\\rtf1\\ansi\\ansicpg1250\\deff0\n{\\fonttbl{\\f0\\fswiss\\fcharset238 DejaVu Sans;}}\n";
    r += "{\\info{\\title " + rtfEscape(doc.title) + "}}\n";
    r += "\\paperw" + QByteArray::number(twips(doc.pageWidth)) + "\\paperh" +
         QByteArray::number(twips(doc.pageHeight));
    if (doc.landscape()) r += "\\landscape";
    // Zero margins, because every paragraph is placed in absolute page coordinates.
    r += "\\margl0\\margr0\\margt0\\margb0\\uc1\n";
    for (int pi = 0; pi < doc.pages.size(); ++pi) {
        const Page& p = doc.pages[pi];
        // Horizontal rules as empty frames with a top border.
        for (const LineItem& l : p.lines) {
            // Only horizontal lines (height difference up to 0.01 mm) are written; vertical and
            // slanted lines have no RTF output.
            if (std::abs(l.y2 - l.y1) > 0.01) continue;
            // A negative \absh fixes the frame height exactly. \fs2, a 1-point font, keeps the
            // empty paragraph inside the thin frame. The border is at least 5 twips wide.
            r += "\\pard\\plain\\pvpg\\phpg\\posx" + QByteArray::number(twips(std::min(l.x1, l.x2))) +
                 "\\posy" + QByteArray::number(twips(l.y1)) + "\\absw" +
                 QByteArray::number(twips(std::abs(l.x2 - l.x1))) + "\\absh-" +
                 QByteArray::number(std::max(1, twips(0.3))) + "\\brdrt\\brdrs\\brdrw" +
                 QByteArray::number(std::max(5, twips(l.width))) + "\\fs2\\par\n";
        }
        for (const TextItem& t : p.texts) {
            static const char* const aligns[] = {"\\ql", "\\qc", "\\qr"};
            // \fs counts half-points, so 10 pt becomes \fs20. Width and height are at least 1 mm.
            r += "\\pard\\plain\\pvpg\\phpg\\posx" + QByteArray::number(twips(t.x)) + "\\posy" +
                 QByteArray::number(twips(t.y)) + "\\absw" + QByteArray::number(twips(std::max(t.w, 1.0))) +
                 "\\absh-" + QByteArray::number(twips(std::max(t.h, 1.0))) + aligns[t.align] + "\\f0\\fs" +
                 QByteArray::number(int(std::lround(t.size * 2)));
            if (t.bold) r += "\\b";
            if (t.italic) r += "\\i";
            r += ' ' + rtfEscape(t.text) + "\\par\n";
        }
        // A page break goes between pages only, not after the last one.
        if (pi + 1 < doc.pages.size()) r += "\\pard\\plain\\page\n";
    }
    r += "}\n";
    return r;
}

} // namespace zk::print
