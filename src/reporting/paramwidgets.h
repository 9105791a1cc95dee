#pragma once
// Controls the reporting windows share: buttons, the ticking lists of doctors and surgeries and
// the period's two date fields.

#include <QString>
#include <QStringList>

class QDateEdit;
class QGridLayout;
class QListWidget;
class QPushButton;
class QWidget;

namespace zk::report {

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption,
                        const QString& hint = QString());
QListWidget* codeCheckList(QWidget* parent, const char* name, int minHeight);
// Adds an entry with a tick unless the list holds that text already.
void addCheckItem(QListWidget* list, const QString& text, bool checked);
// The codes of the ticked entries (itemCode of each entry's text).
QStringList checkedCodes(const QListWidget* list, int width);
// "Kezdő dátum:" and "Záró dátum:" with their dotted-date fields in rows 0 and 1 of the grid.
void addPeriodEdits(QGridLayout* grid, QWidget* parent, QDateEdit** start, QDateEdit** end);

} // namespace zk::report
