#pragma once
// A rendered report: pages of positioned single-line texts, rules, shaded boxes and pictures, in
// millimetres from the page's top left corner. The page painter (printer, preview, PDF) and the
// file writers below all work from this, and the snapshot keeps it for later rendering.

#include <QByteArray>
#include <QString>
#include <QVector>

namespace zk::print {

enum Align { alLeft = 0, alCenter = 1, alRight = 2 };

struct TextItem {
    double x = 0, y = 0, w = 0, h = 0; // the line's box; text is drawn at its top
    QString text;
    double size = 9; // points
    bool bold = false;
    bool italic = false;
    int align = alLeft;
};

struct LineItem {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double width = 0.2; // mm
};

struct BoxItem {
    double x = 0, y = 0, w = 0, h = 0;
    int gray = 235; // fill, 0-255
};

// A picture (a chart) scaled into its box; PNG bytes.
struct ImageItem {
    double x = 0, y = 0, w = 0, h = 0;
    QByteArray png;
};

struct Page {
    QVector<BoxItem> boxes; // drawn first
    QVector<ImageItem> images;
    QVector<LineItem> lines;
    QVector<TextItem> texts;
};

struct Document {
    QString title;
    double pageWidth = 210, pageHeight = 297;
    QVector<Page> pages;
    bool landscape() const { return pageWidth > pageHeight; }
};

// Our snapshot format (the saved rendered document, *.ndr): versioned JSON.
QByteArray saveSnapshot(const Document& doc);
bool loadSnapshot(const QByteArray& data, Document* doc, QString* error = nullptr);
bool writeSnapshotFile(const Document& doc, const QString& path);
bool readSnapshotFile(const QString& path, Document* doc, QString* error = nullptr);

// File renderers that need no painter. Plain text: 10 characters and 6 lines per inch, pages
// separated by form feeds, CR LF, Windows-1250 (UTF-8 with a byte order mark when a text holds a
// character that code page lacks). HTML: UTF-8, every page a positioned block, pictures inline.
// RTF: code page 1250 with \'xx escapes and \uN for anything beyond it, every line a positioned
// frame. Plain text and RTF leave the pictures out.
QByteArray toPlainText(const Document& doc);
QByteArray toHtml(const Document& doc);
QByteArray toRtf(const Document& doc);

} // namespace zk::print
