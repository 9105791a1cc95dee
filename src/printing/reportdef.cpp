/*
 * Parses a banded report definition from XML and lays it out into pages of boxes, lines and texts
 * positioned in millimetres. parseDefinition fills a ReportDef from the root report element and
 * its bands. renderReport builds a Layout that evaluates group keys per row, then walks the rows:
 * it closes and opens groups when a key changes and puts each band at a cursor. When a band does
 * not fit, it starts a new page with its header, its footer and any repeating group headers. Texts
 * are measured by a Measure, either passed in or the process-wide default. The total page count is
 * written in last, once every page exists.
 */
#include "printing/reportdef.h"

#include "data/appstate.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

namespace zk::print {

namespace {

// Millimetres per point: 25.4 mm per inch over 72 points per inch, about 0.3528 mm.
constexpr double kMmPerPoint = 25.4 / 72;
// Stands in the text for {#pages} while the page count is still unknown; run replaces it in every
// text once all pages exist.
const QString kPagesToken = QStringLiteral("\x01pages\x01");

// Line pitch in mm for a point size: 9 pt gives 9 × 0.3528 × 1.28 ≈ 4.06 mm.
double lineHeight(double size) {
    return size * kMmPerPoint * 1.28;
}

// ---- parsing -----------------------------------------------------------------------------------

bool attrBool(const QXmlStreamAttributes& a, const char* name) {
    // Accepts 1, true or yes in any case and with surrounding blanks; a missing attribute or any
    // other value is false.
    const QString v = a.value(QLatin1String(name)).toString().trimmed().toLower();
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes");
}

// A missing or blank attribute gives def and "*" gives full. Text that does not parse also falls
// back to def, so width="abc" on a line reads as 0.2.
double attrNum(const QXmlStreamAttributes& a, const char* name, double def, double full) {
    const QString v = a.value(QLatin1String(name)).toString().trimmed();
    if (v.isEmpty()) return def;
    if (v == QLatin1String("*")) return full;
    bool ok = false;
    double d = v.toDouble(&ok);
    return ok ? d : def;
}

// Only the exact values right and center are recognised; anything else, including "Right", means
// left.
int attrAlign(const QXmlStreamAttributes& a) {
    const QString v = a.value(QLatin1String("align")).toString();
    if (v == QLatin1String("right")) return alRight;
    if (v == QLatin1String("center")) return alCenter;
    return alLeft;
}

// Reads the children of the current band element up to its end tag. An unknown element raises an
// error on the reader, which then ends the caller's loop as well.
bool readBand(QXmlStreamReader& x, BandDef* band, double contentWidth) {
    band->height = attrNum(x.attributes(), "height", 0, 0);
    while (x.readNextStartElement()) {
        const auto a = x.attributes();
        ItemDef it;
        it.x = attrNum(a, "x", 0, 0);
        // -1 marks the line for place's second pass, which draws it at the band's final height.
        it.y = attrNum(a, "y", 0, -1); // "*": a rule under the band, however tall it grew
        // A missing or "*" width runs from x to the right edge of the content area: on portrait A4
        // that is 210 − 15 − 12 = 183 mm, so x=20 gives w=163.
        it.w = attrNum(a, "w", contentWidth - it.x, contentWidth - it.x);
        it.h = attrNum(a, "h", 0, 0);
        it.visibleIf = a.value(QLatin1String("if")).toString();
        if (x.name() == QLatin1String("text")) {
            it.kind = ItemDef::Text;
            it.size = attrNum(a, "size", 9, 9);
            it.bold = attrBool(a, "bold");
            it.italic = attrBool(a, "italic");
            it.wrap = attrBool(a, "wrap");
            it.align = attrAlign(a);
            // readElementText consumes the element through its end tag, so no skip is needed here,
            // unlike for line and box.
            it.text = x.readElementText();
        } else if (x.name() == QLatin1String("line")) {
            it.kind = ItemDef::Line;
            it.lineWidth = attrNum(a, "width", 0.2, 0.2);
            x.skipCurrentElement();
        } else if (x.name() == QLatin1String("box")) {
            it.kind = ItemDef::Box;
            // gray is truncated to an int: 200.7 becomes 200.
            it.gray = int(attrNum(a, "gray", 235, 235));
            x.skipCurrentElement();
        } else {
            x.raiseError(QStringLiteral("ismeretlen elem: ") + x.name().toString());
            return false;
        }
        // Items of all kinds go into one list in file order; place sorts them into boxes, lines
        // and texts.
        band->items.append(it);
    }
    return !x.hasError();
}

} // namespace

// Parses into a local ReportDef and copies it to *def only on success, so a failed parse leaves
// the caller's definition as it was.
bool parseDefinition(const QByteArray& xml, ReportDef* def, QString* error) {
    QXmlStreamReader x(xml);
    ReportDef d;
    // The first element must be report; an empty document, or one with any other root, fails with
    // its own message before any band is read.
    if (!x.readNextStartElement() || x.name() != QLatin1String("report")) {
        if (error) *error = QStringLiteral("A nyomtatási minta nem riport definíció.");
        return false;
    }
    const auto ra = x.attributes();
    d.name = ra.value(QLatin1String("name")).toString();
    d.title = ra.value(QLatin1String("title")).toString();
    d.landscape = ra.value(QLatin1String("orientation")).toString() == QLatin1String("landscape");
    const QString paper = ra.value(QLatin1String("paper")).toString();
    // Only A5 changes the paper size. A4 or a missing paper attribute keeps 210 × 297, and any
    // other name fails.
    if (paper.compare(QLatin1String("A5"), Qt::CaseInsensitive) == 0) {
        d.paperWidth = 148;
        d.paperHeight = 210;
    } else if (!paper.isEmpty() && paper.compare(QLatin1String("A4"), Qt::CaseInsensitive) != 0) {
        if (error) *error = QStringLiteral("Ismeretlen papírméret a nyomtatási mintában: ") + paper;
        return false;
    }
    // Taken once, after orientation and paper are known: landscape A5 gives 210 − 15 − 12 = 183
    // mm, and portrait A5 gives 148 − 27 = 121 mm.
    const double contentW = d.pageWidth() - d.marginLeft - d.marginRight;
    // Stops at the first reader error, so an unknown band or item ends parsing and is reported
    // below with its line number.
    while (!x.hasError() && x.readNextStartElement()) {
        const auto n = x.name();
        // A band element given twice is read into the same BandDef again: its items are appended
        // and its height is replaced.
        if (n == QLatin1String("pageHeader"))
            readBand(x, &d.pageHeader, contentW);
        else if (n == QLatin1String("reportHeader"))
            readBand(x, &d.reportHeader, contentW);
        else if (n == QLatin1String("detail"))
            readBand(x, &d.detail, contentW);
        else if (n == QLatin1String("summary"))
            readBand(x, &d.summary, contentW);
        else if (n == QLatin1String("pageFooter"))
            readBand(x, &d.pageFooter, contentW);
        else if (n == QLatin1String("noData"))
            readBand(x, &d.noData, contentW);
        else if (n == QLatin1String("group")) {
            // Each group element adds one level; the order of the group elements is the nesting
            // order, outermost first.
            GroupDef g;
            g.key = x.attributes().value(QLatin1String("key")).toString();
            g.repeat = attrBool(x.attributes(), "repeat");
            // Unknown children of a group are skipped, unlike unknown bands, which are rejected.
            while (x.readNextStartElement()) {
                if (x.name() == QLatin1String("header"))
                    readBand(x, &g.header, contentW);
                else if (x.name() == QLatin1String("footer"))
                    readBand(x, &g.footer, contentW);
                else
                    x.skipCurrentElement();
            }
            d.groups.append(g);
        } else {
            x.raiseError(QStringLiteral("ismeretlen sáv: ") + n.toString());
        }
    }
    // XML syntax errors and the errors raised by readBand both end here, with the reader's line
    // number.
    if (x.hasError()) {
        if (error)
            *error = QStringLiteral("Hibás nyomtatási minta (%1. sor): %2")
                         .arg(x.lineNumber())
                         .arg(x.errorString());
        return false;
    }
    *def = d;
    return true;
}

// A file that cannot be opened for reading is reported as not found, naming only the file and not
// its folder.
bool loadDefinition(const QString& path, ReportDef* def, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("A nyomtatási minta nem található: ") + QFileInfo(path).fileName();
        return false;
    }
    return parseDefinition(f.readAll(), def, error);
}

// completeBaseName keeps all but the last suffix, so "sub/a.b.rav" gives Reports/a.b.xml. A blank
// projectFile uses project as the base.
QString definitionPath(const QString& projectFile, const QString& project) {
    const QString base =
        projectFile.trimmed().isEmpty() ? project : QFileInfo(projectFile).completeBaseName();
    return AppState::instance().homePath(QStringLiteral("Reports/") + base + QStringLiteral(".xml"));
}

// Names are lowered so that lookups by a lower-cased placeholder name match. An empty name is
// dropped, and a repeated name keeps its last value.
Params makeParams(std::initializer_list<std::pair<QString, QVariant>> list) {
    Params p;
    for (const auto& [name, value] : list)
        if (!name.isEmpty()) p.insert(name.toLower(), value);
    return p;
}

// ---- measuring -----------------------------------------------------------------------------------

Measure estimateMeasure() {
    // Gives each character a width in ems by its class and scales the sum by the point size. For
    // example, "Ab 1" at 10 pt is 0.70+0.58+0.32+0.64 = 2.24 em × 10 × 0.3528 ≈ 7.9 mm; bold
    // widens this by a tenth.
    return [](const QString& text, double size, bool bold) {
        double em = 0;
        for (const QChar c : text) {
            if (c.isSpace())
                em += 0.32;
            else if (c.isDigit())
                em += 0.64;
            else if (c.isUpper())
                em += 0.70;
            else if (c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char(':') ||
                     c == QLatin1Char('i') || c == QLatin1Char('l') || c == QChar(u'í'))
                em += 0.30;
            else
                em += 0.58;
        }
        return em * size * kMmPerPoint * (bold ? 1.1 : 1.0);
    };
}

namespace {
// A function-local static, so the default exists on first use and is shared by every caller in the
// process.
Measure& measureSlot() {
    static Measure m = estimateMeasure();
    return m;
}
} // namespace

void setDefaultMeasure(Measure m) {
    // An empty Measure restores the estimate, so defaultMeasure never hands out an empty function.
    measureSlot() = m ? std::move(m) : estimateMeasure();
}
Measure defaultMeasure() {
    return measureSlot();
}

// ---- values ----------------------------------------------------------------------------------------

QString formatValue(const QVariant& value, const QString& format) {
    // A null value formats as empty, whatever the format.
    if (value.isNull()) return QString();
    const QString f = format.toLower();
    if (f == QLatin1String("date")) {
        const QString s = value.toString().trimmed();
        // Eight digits in a row, such as 12345678, become 1234.56.78.; anything else, including an
        // already dotted date, is returned trimmed.
        static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
        const auto m = compact.match(s);
        if (m.hasMatch()) return m.captured(1) + u'.' + m.captured(2) + u'.' + m.captured(3) + u'.';
        return s;
    }
    // int rounds half away from zero ("2.5" → 3, "-2.5" → -3), and num prints up to 12 significant
    // digits ("1.50" → 1.5). Text that is not a number comes back trimmed.
    if (f == QLatin1String("int") || f == QLatin1String("num")) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (!ok) return value.toString().trimmed();
        if (f == QLatin1String("int")) return QString::number(qlonglong(std::llround(d)));
        return QString::number(d, 'g', 12);
    }
    if (f == QLatin1String("upper")) return value.toString().toUpper();
    // A double with no fraction prints without decimals (1200.0 → "1200"). The 1e15 bound keeps
    // the cast within qlonglong; larger or fractional values print with 12 significant digits.
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        if (d == std::floor(d) && std::abs(d) < 1e15) return QString::number(qlonglong(d));
        return QString::number(d, 'g', 12);
    }
    return value.toString();
}

namespace {

// ---- layout -------------------------------------------------------------------------------------------

struct Layout {
    // def, data and params are references, so they must outlive run; doc collects the pages as
    // they fill.
    const ReportDef& def;
    const Query& data;
    const Params& params;
    Measure measure;
    // keys[r][l] is the evaluated key text of group level l for row r, filled once at the start of
    // run.
    QVector<QStringList> keys; // per row, the key of each group level
    Document doc;
    double pageW = 210, pageH = 297;
    // Measured in mm from the top of the paper, not of the body; startPage sets it to the top
    // margin plus the page header's height.
    double y = 0;          // cursor on the current page
    double bodyTop = 0;    // below the page header
    double bodyBottom = 0; // above the page footer
    double footerHeight = 0;
    // Stays false until a band is put on the page. A band taller than the whole body is then still
    // put on this fresh page, instead of breaking page after page.
    bool bodyUsed = false;

    Layout(const ReportDef& d, const Query& q, const Params& p, Measure m)
        : def(d), data(q), params(p), measure(std::move(m)) {}

    // Rows [from, to) the current scope sums over.
    struct Scope {
        // Row -1 makes every field placeholder print as empty.
        int row = -1; // the row whose fields are shown; -1: none
        int from = 0, to = 0;
    };
    // Lets a repeated group header on a new page show the same row, sums and count as where it
    // first appeared.
    QVector<Scope> groupScope; // per group level, the scope of the header last shown

    // Replaces each {…} with its value and copies the text between them as is; braces that are
    // nested or unmatched are not placeholders.
    QString evaluate(const QString& text, const Scope& s) const {
        static const QRegularExpression ph(QStringLiteral("\\{([^{}]+)\\}"));
        QString out;
        int last = 0;
        auto it = ph.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            out += text.mid(last, m.capturedStart() - last);
            last = m.capturedEnd();
            out += placeholder(m.captured(1).trimmed(), s);
        }
        out += text.mid(last);
        return out;
    }

    // A row out of range (including -1) or a missing column gives a null QVariant, which
    // formatValue prints as empty.
    QVariant field(const QString& name, int row) const {
        if (row < 0 || row >= data.size()) return QVariant();
        const int c = data.columnIndex(name);
        return c < 0 ? QVariant() : data.value(row, c);
    }

    QString placeholder(const QString& expr, const Scope& s) const {
        // #page is the number of pages so far, which is the current page's number because
        // startPage appends the page first. Unknown # names print as empty.
        if (expr.startsWith(u'#')) {
            const QString n = expr.mid(1).toLower();
            if (n == QLatin1String("page")) return QString::number(doc.pages.size());
            if (n == QLatin1String("pages")) return kPagesToken;
            if (n == QLatin1String("today")) return dottedDate(Clock::today());
            if (n == QLatin1String("title")) return def.title;
            return QString();
        }
        if (expr.startsWith(u'@')) {
            // "@a:int" is parameter a formatted as int; without a colon, the whole rest of the
            // text is the name.
            const int colon = expr.indexOf(u':');
            const QString name = expr.mid(1, colon < 0 ? -1 : colon - 1).toLower();
            return formatValue(params.value(name), colon < 0 ? QString() : expr.mid(colon + 1));
        }
        // The number of rows in the scope: the group's rows, or all rows in the report header and
        // the summary.
        if (expr.compare(QLatin1String("count"), Qt::CaseInsensitive) == 0)
            return QString::number(s.to - s.from);
        // Adds every scope row's value as a number, where unparsable text adds 0 and an unknown
        // column gives 0; the total is formatted by the third part, as in {sum:Pont:int}.
        if (expr.startsWith(QLatin1String("sum:"), Qt::CaseInsensitive)) {
            const QStringList parts = expr.split(u':');
            const int c = data.columnIndex(parts.value(1));
            double total = 0;
            if (c >= 0)
                for (int r = s.from; r < s.to; ++r)
                    total += data.value(r, c).toString().trimmed().toDouble();
            return formatValue(total, parts.value(2));
        }
        // A plain field, with an optional format after the first colon.
        const int colon = expr.indexOf(u':');
        const QString name = colon < 0 ? expr : expr.left(colon);
        return formatValue(field(name, s.row), colon < 0 ? QString() : expr.mid(colon + 1));
    }

    bool visible(const ItemDef& it, const Scope& s) const {
        if (it.visibleIf.isEmpty()) return true;
        QString cond = it.visibleIf;
        const bool negate = cond.startsWith(u'!');
        if (negate) cond = cond.mid(1);
        const QString v = cond.startsWith(u'@') ? formatValue(params.value(cond.mid(1).toLower()), QString())
                                                : formatValue(field(cond, s.row), QString());
        const QString t = v.trimmed();
        // A value that is empty or "0" after trimming hides the item, and "!" reverses this:
        // visibleIf "!@x" with x empty is shown.
        return (t.isEmpty() || t == QLatin1String("0")) == negate;
    }

    // Cuts a text into lines no wider than width.
    QStringList wrap(const QString& text, double width, double size, bool bold) const {
        QStringList lines;
        // Splits on explicit newlines first, then into words. Runs of spaces collapse to one, and
        // an empty paragraph still yields one empty line.
        for (const QString& para : text.split(u'\n')) {
            QString line;
            for (const QString& word : para.split(u' ', Qt::SkipEmptyParts)) {
                const QString cand = line.isEmpty() ? word : line + u' ' + word;
                // The first word of a line is always taken, even when it is too wide; the loop
                // below then breaks it.
                if (line.isEmpty() || measure(cand, size, bold) <= width) {
                    line = cand;
                } else {
                    lines << line;
                    line = word;
                }
                // A single word wider than the box is broken by characters.
                while (measure(line, size, bold) > width && line.size() > 1) {
                    int n = line.size() - 1;
                    while (n > 1 && measure(line.left(n), size, bold) > width)
                        --n;
                    lines << line.left(n);
                    line = line.mid(n);
                }
            }
            lines << line;
        }
        return lines;
    }

    // Newlines become spaces. Text that fits, with 0.01 mm of slack, is kept whole; otherwise
    // characters are cut from the end until the text plus an ellipsis fits, down to the ellipsis
    // alone.
    QString elide(const QString& text, double width, double size, bool bold) const {
        QString t = text;
        t.replace(u'\n', u' ');
        if (measure(t, size, bold) <= width + 0.01) return t;
        while (!t.isEmpty() && measure(t + QStringLiteral("…"), size, bold) > width)
            t.chop(1);
        return t + QStringLiteral("…");
    }

    struct Placed {
        double height = 0;
        Page items; // band-relative
    };

    // Positions are relative to the band's top-left corner, and the height grows to reach the
    // lowest item. Empty text lines are not added but still count toward the height.
    Placed place(const BandDef& band, const Scope& s) const {
        Placed p;
        p.height = band.height;
        for (const ItemDef& it : band.items) {
            if (!visible(it, s)) continue;
            switch (it.kind) {
            case ItemDef::Line:
                if (it.y < 0) break; // drawn below, once the height is known
                p.items.lines.append({it.x, it.y, it.x + it.w, it.y + it.h, it.lineWidth});
                p.height = std::max(p.height, it.y + it.h);
                break;
            case ItemDef::Box:
                p.items.boxes.append({it.x, it.y, it.w, it.h, it.gray});
                p.height = std::max(p.height, it.y + it.h);
                break;
            case ItemDef::Text: {
                const QString value = evaluate(it.text, s);
                const double lh = lineHeight(it.size);
                const QStringList lines = it.wrap ? wrap(value, it.w, it.size, it.bold)
                                                  : QStringList{elide(value, it.w, it.size, it.bold)};
                for (int i = 0; i < lines.size(); ++i) {
                    TextItem t;
                    t.x = it.x;
                    t.y = it.y + i * lh;
                    t.w = it.w;
                    t.h = lh;
                    t.text = lines[i];
                    t.size = it.size;
                    t.bold = it.bold;
                    t.italic = it.italic;
                    t.align = it.align;
                    if (!t.text.isEmpty()) p.items.texts.append(t);
                }
                // A 9 pt wrapped text at y=2 with three lines reaches 2 + 3 × 4.06 ≈ 14.2 mm, so a
                // band of height 8 grows to 14.2.
                p.height = std::max(p.height, it.y + std::max(it.h, lines.size() * lh));
                break;
            }
            }
        }
        // Second pass: lines with y "*" are placed at the final height, under the tallest wrapped
        // text, and their visibility is checked again.
        for (const ItemDef& it : band.items)
            if (it.kind == ItemDef::Line && it.y < 0 && visible(it, s))
                p.items.lines.append({it.x, p.height, it.x + it.w, p.height + it.h, it.lineWidth});
        return p;
    }

    // Shifts the band-relative items by the origin onto the last page, so a page must already
    // exist (startPage makes one).
    void put(const Placed& p, double originX, double originY) {
        Page& page = doc.pages.last();
        for (BoxItem b : p.items.boxes) {
            b.x += originX;
            b.y += originY;
            page.boxes.append(b);
        }
        for (LineItem l : p.items.lines) {
            l.x1 += originX;
            l.x2 += originX;
            l.y1 += originY;
            l.y2 += originY;
            page.lines.append(l);
        }
        for (TextItem t : p.items.texts) {
            t.x += originX;
            t.y += originY;
            page.texts.append(t);
        }
    }

    // The header is placed at the top margin and the footer above the bottom margin before any
    // body band, so bodyBottom is known. Both use the scope of the band that caused the new page.
    void startPage(const Scope& s) {
        doc.pages.append(Page());
        y = def.marginTop;
        if (!def.pageHeader.empty()) {
            const Placed ph = place(def.pageHeader, s);
            put(ph, def.marginLeft, y);
            y += ph.height;
        }
        bodyTop = y;
        bodyUsed = false;
        // The footer is placed even when it is empty; it then has height 0 and the body runs down
        // to the bottom margin.
        const Placed pf = place(def.pageFooter, s);
        footerHeight = pf.height;
        bodyBottom = pageH - def.marginBottom - footerHeight;
        put(pf, def.marginLeft, bodyBottom);
    }

    // Puts a band at the cursor, on a new page when it does not fit (keep: room wanted below it).
    // A band inside the first openLevels groups repeats their headers (those marked so) at the
    // top of a new page.
    void emitBand(const BandDef& band, const Scope& s, double keep = 0, int openLevels = 0) {
        if (band.empty()) return;
        Placed p = place(band, s);
        // A band that does not fit, together with keep mm of extra room, moves to a new page; on
        // an unused page it is put anyway, even if it overflows.
        if (bodyUsed && y + p.height + keep > bodyBottom) {
            startPage(s);
            // Repeats the marked headers of the enclosing levels, outermost first, each with the
            // scope it had when first shown.
            for (int l = 0; l < openLevels && l < groupScope.size(); ++l) {
                if (!def.groups[l].repeat || def.groups[l].header.empty()) continue;
                const Placed h = place(def.groups[l].header, groupScope[l]);
                put(h, def.marginLeft, y);
                y += h.height;
            }
            // Placed again after the break so that {#page} shows the new page's number.
            p = place(band, s); // page numbers of the new page
        }
        put(p, def.marginLeft, y);
        y += p.height;
        bodyUsed = true;
    }

    // Returns the first row after from whose key differs at this level or any outer level: with
    // level-0 keys X, X, Y, groupEnd(0, 0) is 2.
    int groupEnd(int level, int from) const {
        int r = from + 1;
        while (r < data.size()) {
            bool same = true;
            for (int l = 0; l <= level && same; ++l)
                same = keys[r][l] == keys[from][l];
            if (!same) break;
            ++r;
        }
        return r;
    }

    void run() {
        pageW = def.pageWidth();
        pageH = def.pageHeight();
        doc.pageWidth = pageW;
        doc.pageHeight = pageH;
        doc.title = def.title;
        const int n = data.size();
        keys.resize(n);
        // Keys are evaluated with a one-row scope, so a sum or count inside a key only sees that
        // row.
        for (int r = 0; r < n; ++r)
            for (const GroupDef& g : def.groups)
                keys[r] << evaluate(g.key, Scope{r, r, r + 1});

        // With no rows the scope's row is -1, so fields print as empty and count is 0.
        const Scope all{n > 0 ? 0 : -1, 0, n};
        startPage(all);
        emitBand(def.reportHeader, all);
        if (n == 0) emitBand(def.noData, all);
        QVector<int> groupFrom(def.groups.size(), 0);
        groupScope.resize(def.groups.size());
        const int levels = int(def.groups.size());
        // The detail band's height for the first row. Group headers ask for this much room below
        // them, so a header does not end up alone at the bottom of a page.
        const double keepDetail = n > 0 ? place(def.detail, Scope{0, 0, n}).height : 0;
        for (int r = 0; r < n; ++r) {
            // changed is the outermost level whose key differs from the previous row, and every
            // inner level restarts with it. It equals the group count when nothing changes; row 0
            // opens every level.
            int changed = int(def.groups.size());
            if (r == 0)
                changed = 0;
            else
                for (int l = 0; l < def.groups.size(); ++l)
                    if (keys[r][l] != keys[r - 1][l]) {
                        changed = l;
                        break;
                    }
            // Closes the changed levels innermost first, each summing its rows from its start up
            // to the previous row.
            for (int l = def.groups.size() - 1; r > 0 && l >= changed; --l)
                emitBand(def.groups[l].footer, Scope{r - 1, groupFrom[l], r}, 0, l + 1);
            // Opens the changed levels outermost first. Each header's scope spans the whole group
            // ahead, via groupEnd, so its sums and count are known at the top.
            for (int l = changed; l < def.groups.size(); ++l) {
                groupFrom[l] = r;
                groupScope[l] = Scope{r, r, groupEnd(l, r)};
                emitBand(def.groups[l].header, groupScope[l], keepDetail, l);
            }
            const int level = levels - 1;
            // The detail scope is the innermost group's rows, or all rows when there are no
            // groups. Every level is open, so each repeating header comes back on a page break.
            emitBand(def.detail,
                     level >= 0 ? Scope{r, groupFrom[level], groupEnd(level, groupFrom[level])}
                                : Scope{r, 0, n},
                     0, levels);
        }
        // After the last row, every level is closed, innermost first.
        for (int l = def.groups.size() - 1; n > 0 && l >= 0; --l)
            emitBand(def.groups[l].footer, Scope{n - 1, groupFrom[l], n}, 0, l + 1);
        emitBand(def.summary, Scope{n > 0 ? n - 1 : -1, 0, n});

        // Only now is the page count known; it replaces the marker in every text of every page.
        const QString pages = QString::number(doc.pages.size());
        for (Page& p : doc.pages)
            for (TextItem& t : p.texts)
                t.text.replace(kPagesToken, pages);
    }
};

} // namespace

Document renderReport(const ReportDef& def, const Query& data, const Params& params, const Measure& measure) {
    // An empty measure falls back to the process-wide default.
    Layout l(def, data, params, measure ? measure : defaultMeasure());
    l.run();
    return std::move(l.doc);
}

} // namespace zk::print
