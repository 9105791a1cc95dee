#pragma once
// Windows that fit the surgery's screen (1366×768) and show their texts whole: grids whose
// captions and texts are never cut off, and content that scrolls where it is taller than the room.

class QScrollArea;
class QTableView;
class QWidget;

namespace zk {

// Every shown column is kept at least as wide as its caption (and, with texts, as its cells' texts,
// each up to maxTextWidth pixels), also after a new content, a font change or a zoom of the window.
void keepColumnsReadable(QTableView* view, bool texts = false, int maxTextWidth = 360);

// The content in a frameless scroll area that follows its width and scrolls when it is taller than
// the room left for it (the area takes the content's object name with "Scroll" before it).
QScrollArea* scrolling(QWidget* content);

} // namespace zk
