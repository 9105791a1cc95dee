/*
 * Helpers the master-data pages build their controls with: each widget gets an object name, and
 * grids made here are read-only and select one whole row at a time. The message helpers wrap
 * MyMessage for save errors, write errors and Yes/No questions. The default-key pair writes and
 * reads keys in the "Database" section of the ini file, where unticking stores an empty value.
 */
#include "patients/masterpages/pagekit.h"

#include "app/screenfit.h"
#include "data/ini.h"
#include "data/ui.h"
#include "patients/masterdata.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace zk::pagekit {

const QString kCaption = QStringLiteral("Törzsadatok karbantartása");

QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // A length of 0 or less leaves the line edit's default maximum.
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QPushButton* pushButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    // With auto-default off, the button does not become the default button that Enter can press.
    b->setAutoDefault(false);
    return b;
}

QComboBox* comboBox(QWidget* parent, const char* name, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

// Rows are 20 pixels high with no row header. The last column stretches to the view's width before
// keepColumnsReadable adjusts the columns.
QTableView* makeGrid(QWidget* parent, const char* name, QAbstractItemModel* model) {
    auto* g = new QTableView(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setModel(model);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setVisible(false);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->horizontalHeader()->setStretchLastSection(true);
    keepColumnsReadable(g);
    return g;
}

void saveError(const QString& text) {
    MyMessage(text, mkError, mbOk, md::kSaveError);
}

void writeError() {
    MyMessage(QStringLiteral("Hiba történt az adatok lemezre írásakor!"), mkError, mbOk,
              QStringLiteral("Adatbázis hiba!"));
}

bool askYesNo(const QString& text, const QString& caption) {
    // No is the default answer, so only an explicit Yes returns true.
    return MyMessage(text, mkQuestion, mbYes | mbNo, caption, mbNo) == mrYes;
}

void setDefaultKey(const char* key, bool ticked, const QString& value) {
    IniWrite(QStringLiteral("Database"), QString::fromLatin1(key), ticked ? value : QString());
}

QString iniTrimmed(const char* key) {
    // The value is trimmed so comparisons such as the default doctor check ignore surrounding
    // spaces.
    return IniRead(QStringLiteral("Database"), QString::fromLatin1(key)).trimmed();
}

} // namespace zk::pagekit
