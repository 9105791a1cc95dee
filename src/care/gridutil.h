#pragma once
// Pieces the case windows share: list grids over result sets, the code and name searches that
// move them, and the entry lists under them.

#include "data/sqlmodel.h"

#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTableView;
class QTreeWidget;
class QWidget;

namespace zk::care {

// A read-only, whole-row, single-selection grid.
QTableView* listGrid(const QString& name, QAbstractItemModel* model);
// Shows only the named columns of a "Select *" result, in that order, with their captions, each
// wide enough for its texts.
void showColumns(QTableView* view, SqlTableModel* model, const QStringList& columns,
                 const QStringList& captions);
// First row whose column starts with the text, case-insensitive; -1 when none or the text is empty.
int findPrefix(const Query& q, const QString& column, const QString& text);
int currentRow(const QTableView* view);
void setCurrentRow(QTableView* view, int row);
// Moves the grid to the first row whose column starts with what is typed (upper-cased when asked).
void connectSearch(QLineEdit* box, QTableView* view, SqlTableModel* model, const QString& column, bool upper);
// "label box label box" above a list.
QHBoxLayout* searchBar(const QString& codeCaption, QLineEdit* code, const QString& nameCaption,
                       QLineEdit* name);
// A push button that Enter in the window does not press by itself.
QPushButton* button(const QString& name, const QString& caption, const QString& hint = QString());
// An input the user must put right: red until the next check clears it.
void markRed(QWidget* w, bool red);
bool isMarked(const QWidget* w);
// An entry list without tree decoration.
QTreeWidget* entryList(const QString& name, const QStringList& headers);

} // namespace zk::care
