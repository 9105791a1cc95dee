/*
 * Opens an .xlsx workbook by running the unzip tool for each XML member it needs. The constructor
 * reads the sheet names, the title, the shared-string table and the cell formats once. sheet()
 * parses one worksheet into a Sheet that keeps a pointer back to its Xlsx, so the Xlsx must
 * outlive every Sheet taken from it. Shared-string and format lookups go through that pointer.
 */
#include "xlsxread.h"

#include <QProcess>
#include <QXmlStreamReader>
#include <algorithm>

namespace zk::test {

namespace {

// Reads column letters as base 26 with A=1, for example "AB" gives 1*26+2 = 28; it expects
// upper-case letters only.
int columnNumber(const QString& letters) {
    int n = 0;
    for (QChar c : letters)
        n = n * 26 + (c.unicode() - 'A' + 1);
    return n;
}

} // namespace

Xlsx::Xlsx(const QString& path) : m_path(path) {
    // An empty result from unzip counts as a missing member, and the rest of the workbook is then
    // left unread.
    const QByteArray book = member("xl/workbook.xml");
    if (book.isEmpty()) {
        m_error = "no xl/workbook.xml in " + path;
        return;
    }
    for (QXmlStreamReader r(book); !r.atEnd(); r.readNext())
        if (r.isStartElement() && r.name() == u"sheet")
            m_sheetNames << r.attributes().value("name").toString();
    for (QXmlStreamReader r(member("docProps/core.xml")); !r.atEnd(); r.readNext())
        if (r.isStartElement() && r.name() == u"title") m_title = r.readElementText();
    // Each si entry becomes one string, made by joining all its t runs, so a cell's shared-string
    // index matches its position in m_strings.
    for (QXmlStreamReader r(member("xl/sharedStrings.xml")); !r.atEnd(); r.readNext())
        if (r.isStartElement() && r.name() == u"si") {
            QString text;
            while (!(r.isEndElement() && r.name() == u"si") && !r.atEnd()) {
                r.readNext();
                if (r.isStartElement() && r.name() == u"t") text += r.readElementText();
            }
            m_strings << text;
        }
    // Fonts (bold, italic), then the cell formats that point at them.
    QVector<std::pair<bool, bool>> fonts;
    // numFmt entries are collected while the file is read, so they, and the fonts, must come
    // before cellXfs for the xf checks to see them.
    QVector<int> textFormats{49}; // the built-in "@" and any own format written "@"
    bool inFonts = false, inXfs = false;
    for (QXmlStreamReader r(member("xl/styles.xml")); !r.atEnd(); r.readNext()) {
        if (r.isStartElement() && r.name() == u"fonts") inFonts = true;
        if (r.isEndElement() && r.name() == u"fonts") inFonts = false;
        if (r.isStartElement() && r.name() == u"cellXfs") inXfs = true;
        if (r.isEndElement() && r.name() == u"cellXfs") inXfs = false;
        if (r.isStartElement() && r.name() == u"numFmt" && r.attributes().value("formatCode") == u"@")
            textFormats << r.attributes().value("numFmtId").toInt();
        if (inFonts && r.isStartElement() && r.name() == u"font") fonts.push_back({false, false});
        if (inFonts && r.isStartElement() && r.name() == u"b") fonts.back().first = true;
        if (inFonts && r.isStartElement() && r.name() == u"i") fonts.back().second = true;
        // Only xf entries inside cellXfs are kept, in file order, so a cell's s attribute indexes
        // m_xfs directly; an unknown fontId falls back to plain (not bold, not italic).
        if (inXfs && r.isStartElement() && r.name() == u"xf") {
            const int font = r.attributes().value("fontId").toInt();
            Xf xf;
            xf.bold = fonts.value(font).first;
            xf.italic = fonts.value(font).second;
            xf.text = textFormats.contains(r.attributes().value("numFmtId").toInt());
            m_xfs << xf;
        }
    }
}

// Waits up to 60 seconds and returns whatever reached standard output.
QByteArray Xlsx::member(const QString& name) const {
    QProcess unzip;
    unzip.start("unzip", {"-p", m_path, name});
    unzip.waitForFinished(60000);
    return unzip.readAllStandardOutput();
}

Xlsx::Sheet Xlsx::sheet(int n) const {
    Sheet s;
    s.m_book = this;
    for (QXmlStreamReader r(member(QString("xl/worksheets/sheet%1.xml").arg(n))); !r.atEnd(); r.readNext()) {
        if (!r.isStartElement()) continue;
        if (r.name() == u"col") {
            const auto a = r.attributes();
            // Every column from min to max inclusive gets the same width.
            for (int c = a.value("min").toInt(); c <= a.value("max").toInt(); ++c)
                s.m_widths[c] = a.value("width").toDouble();
        } else if (r.name() == u"row") {
            s.m_lastRow = std::max(s.m_lastRow, r.attributes().value("r").toInt());
        } else if (r.name() == u"c") {
            const QString ref = r.attributes().value("r").toString();
            Cell c;
            c.type = r.attributes().value("t").toString();
            c.style = r.attributes().value("s").toInt();
            // The last v or t element inside the cell wins, which covers plain values and inline
            // strings.
            while (!(r.isEndElement() && r.name() == u"c") && !r.atEnd()) {
                r.readNext();
                if (r.isStartElement() && (r.name() == u"v" || r.name() == u"t"))
                    c.value = r.readElementText();
            }
            s.m_cells.insert(ref, c);
        }
    }
    return s;
}

QString Xlsx::Sheet::text(const QString& ref) const {
    // A missing cell reads as a default Cell with an empty type, so it yields an empty string
    // here, 0 from number() and format 0 from xf().
    const Cell c = m_cells.value(ref);
    return c.type == "s" ? m_book->m_strings.value(c.value.toInt())
                         : (c.type.isEmpty() ? QString() : c.value);
}

double Xlsx::Sheet::number(const QString& ref) const {
    const Cell c = m_cells.value(ref);
    // Any typed cell gives -1 rather than its text converted to a number.
    return c.type.isEmpty() ? c.value.toDouble() : -1;
}

Xlsx::Xf Xlsx::Sheet::xf(const QString& ref) const {
    return m_book->m_xfs.value(m_cells.value(ref).style);
}

double Xlsx::Sheet::width(const QString& column) const {
    return m_widths.value(columnNumber(column));
}

} // namespace zk::test
