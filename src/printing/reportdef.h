#pragma once
// Report definitions: one XML file per printout under Reports/ of the home, with the bands of a
// banded report (page header and footer, report header, group headers and footers, detail,
// summary) and the items on them. Text items hold literal text with placeholders:
//   {Field} {Field:fmt}   a column of the current row (fmt: date, int, num, upper, tooth)
//   {@param}              a named parameter of the run
//   {#page} {#pages} {#today} {#title}
//   {sum:Field:fmt} {count}   over the rows of the enclosing group (the whole report in the
//                             report header/summary)
// A line with y="*" is drawn under its band once wrapped texts have set the band's height.
// The layout fills pages from a query result; texts are measured by a pluggable measure so the
// layout runs without a display (a close estimate) and with the real fonts in the windows.

#include "data/db.h"
#include "printing/document.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

namespace zk::print {

struct ItemDef {
    enum Kind { Text, Line, Box };
    Kind kind = Text;
    double x = 0, y = 0, w = 0, h = 0; // for lines: x,y to x+w,y+h
    QString text;
    double size = 9;
    bool bold = false, italic = false, wrap = false;
    int align = alLeft;
    QString visibleIf; // a field or @param that must not be empty or 0; "!x" the reverse
    int gray = 235;
    double lineWidth = 0.2;
};

struct BandDef {
    double height = 0; // the least height; wrapped texts make it taller
    QVector<ItemDef> items;
    bool empty() const { return items.isEmpty() && height <= 0; }
};

struct GroupDef {
    QString key; // placeholder text whose value starts a new group, e.g. "{TAJ}{Felvdatum}"
    BandDef header, footer;
    bool repeat = false; // repeat="1": a group running onto a new page shows its header there again
};

struct ReportDef {
    QString name;
    QString title;
    bool landscape = false;
    double paperWidth = 210, paperHeight = 297; // portrait sizes; paper="A5" gives 148 x 210
    double pageWidth() const { return landscape ? paperHeight : paperWidth; }
    double pageHeight() const { return landscape ? paperWidth : paperHeight; }
    double marginLeft = 15, marginRight = 12, marginTop = 12, marginBottom = 12;
    BandDef pageHeader, reportHeader, detail, summary, pageFooter, noData;
    QVector<GroupDef> groups;
};

// Reads a definition; false with the reason when the file is missing or malformed.
bool loadDefinition(const QString& path, ReportDef* def, QString* error = nullptr);
bool parseDefinition(const QByteArray& xml, ReportDef* def, QString* error = nullptr);

// The definition file of a print: the project file's name with .xml under Reports/ of the home
// ("status.rav" -> Reports/status.xml); a print without project file uses the project's name.
QString definitionPath(const QString& projectFile, const QString& project);

using Params = QMap<QString, QVariant>; // names case-insensitive: stored in lower case
Params makeParams(std::initializer_list<std::pair<QString, QVariant>> list);

// Width of a text in millimetres at the given size.
using Measure = std::function<double(const QString& text, double pointSize, bool bold)>;
Measure estimateMeasure();
void setDefaultMeasure(Measure m); // the windows install the real font metrics
Measure defaultMeasure();

Document renderReport(const ReportDef& def, const Query& data, const Params& params,
                      const Measure& measure = {});

// Formats one value as a report shows it (used by the placeholders).
QString formatValue(const QVariant& value, const QString& format);

} // namespace zk::print
