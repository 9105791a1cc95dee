#pragma once
// What the master data window's pages share: their caption, the controls they build the same way
// and the messages every page shows alike.

#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace zk::pagekit {

extern const QString kCaption; // "Törzsadatok karbantartása"

QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength = 0);
QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption);
QPushButton* pushButton(QWidget* parent, const char* name, const char* caption);
QComboBox* comboBox(QWidget* parent, const char* name, const QStringList& items = {});
// A read-only grid choosing whole rows, its columns kept readable.
QTableView* makeGrid(QWidget* parent, const char* name, QAbstractItemModel* model);

void saveError(const QString& text);
void writeError();
// Yes/No with No as the default.
bool askYesNo(const QString& text, const QString& caption);

// The default boxes: Database/<key> holds the value while ticked, nothing once unticked.
void setDefaultKey(const char* key, bool ticked, const QString& value);
QString iniTrimmed(const char* key);

} // namespace zk::pagekit
