/*
 * Small factories that the reporting windows share: named push buttons, checkable lists of codes,
 * and the pair of period date fields. addCheckItem fills the lists and checkedCodes reads the
 * ticks back through itemCode.
 */
#include "reporting/paramwidgets.h"

#include "reporting/reportcommon.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace zk::report {

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    // A button that is not auto-default does not become the dialog's default when focused, so
    // Enter does not press it.
    b->setAutoDefault(false);
    return b;
}

QListWidget* codeCheckList(QWidget* parent, const char* name, int minHeight) {
    auto* l = new QListWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setMinimumHeight(minHeight);
    return l;
}

void addCheckItem(QListWidget* list, const QString& text, bool checked) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text) return;
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QStringList checkedCodes(const QListWidget* list, int width) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) out << itemCode(list->item(i)->text(), width);
    return out;
}

void addPeriodEdits(QGridLayout* grid, QWidget* parent, QDateEdit** start, QDateEdit** end) {
    const std::pair<const char*, const char*> fields[] = {{"Kezdő dátum:", "dtpKezdo"},
                                                          {"Záró dátum:", "dtpZaro"}};
    QDateEdit** edits[] = {start, end};
    for (int i = 0; i < 2; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(fields[i].first), parent), i, 0);
        auto* d = new QDateEdit(parent);
        d->setObjectName(QString::fromLatin1(fields[i].second));
        d->setDisplayFormat(QStringLiteral("yyyy.MM.dd."));
        d->setCalendarPopup(true);
        // The minimum width fits the widest date text in the display format plus 48 pixels for the
        // calendar popup button.
        d->setMinimumWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("0000.00.00.")) + 48);
        grid->addWidget(d, i, 1);
        *edits[i] = d;
    }
}

} // namespace zk::report
