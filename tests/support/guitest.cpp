/*
 * Support for the GUI tests. GuiTest replaces window openers and steps in the gui registry for one
 * test and puts the earlier ones back in TearDown. A gtest listener resets the dialog driver and
 * scripted dialogs after every test. The free check functions show or measure widgets against the
 * offscreen screen size and font metrics to catch windows that overflow the screen and texts that
 * get clipped.
 */
#include "guitest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace zk::test {

namespace {
// Scripted with empty queues: a message of the next test never opens a real box.
void resetDialogs() {
    gui::setDialogDriver({});
    ui::startScript();
}

class ResetAfterEachTest : public ::testing::EmptyTestEventListener {
    // This runs after every test, including tests without GuiTest, so a driver or queued answers
    // never reach the next test.
    void OnTestEnd(const ::testing::TestInfo&) override { resetDialogs(); }
};
} // namespace

// The script is left as the test's home started it (a fixture may have queued answers already).
void GuiTest::SetUp() {
    gui::setDialogDriver({});
}

void GuiTest::TearDown() {
    resetDialogs();
    // For each overridden name, the test's opener is taken out. The saved one is registered again
    // only when it is non-empty; an empty one means nothing was registered before, so the name
    // stays free.
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
        gui::takeWindow(it.key());
        if (it.value()) gui::registerWindow(it.key(), it.value());
    }
    // Steps are restored the same way as windows.
    for (auto it = m_steps.begin(); it != m_steps.end(); ++it) {
        gui::takeStep(it.key());
        if (it.value()) gui::registerStep(it.key(), it.value());
    }
    m_windows.clear();
    m_steps.clear();
}

void GuiTest::keepWindow(const QString& name) {
    // Only the first override of a name in a test saves the registry's entry, so a second override
    // never records the test's own opener as the one to restore.
    if (m_windows.contains(name)) return;
    gui::Opener previous = gui::takeWindow(name);
    m_windows.insert(name, previous);
}

void GuiTest::overrideWindow(const QString& name, gui::Opener opener) {
    keepWindow(name);
    gui::registerWindow(name, std::move(opener));
}

void GuiTest::overrideWindow(const QString& name, gui::SimpleOpener opener) {
    keepWindow(name);
    gui::registerWindow(name, std::move(opener));
}

void GuiTest::overrideStep(const QString& name, gui::Step step) {
    // As in keepWindow, only the first override of a step records what was registered before.
    if (!m_steps.contains(name)) m_steps.insert(name, gui::takeStep(name));
    gui::registerStep(name, std::move(step));
}

void expectFitsScreen(QWidget* window, const QString& what) {
    if (!window->isVisible()) window->show();
    // Pending events are processed after showing so layouts and geometry settle before the sizes
    // are read.
    QApplication::processEvents();
    const QString name = what.isEmpty() ? window->objectName() : what;
    // A maximized window takes the screen, its frame included.
    const int frameWidth = window->isMaximized() ? 0 : kFrameWidth;
    const int frameHeight = window->isMaximized() ? 0 : kFrameHeight;
    EXPECT_LE(window->width() + frameWidth, kScreenWidth) << name.toStdString();
    EXPECT_LE(window->height() + frameHeight, kScreenHeight) << name.toStdString();
    // Nothing keeps it from being made that small either.
    EXPECT_LE(window->minimumSizeHint().height() + kFrameHeight, kScreenHeight) << name.toStdString();
}

QStringList shownCaptions(const QTableView* v) {
    const QHeaderView* h = v->horizontalHeader();
    QStringList out;
    // Going by visual position and mapping it to the logical section gives the order on screen,
    // even after the user has moved columns.
    for (int visual = 0; visual < h->count(); ++visual) {
        const int c = h->logicalIndex(visual);
        if (!h->isSectionHidden(c)) out << v->model()->headerData(c, Qt::Horizontal).toString();
    }
    return out;
}

namespace {
// Room a header section needs besides its caption: margins and the sort indicator.
int headerRoom(const QHeaderView* h) {
    return 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
}
} // namespace

void expectTextsFit(const QTableView* v) {
    const QHeaderView* h = v->horizontalHeader();
    const QFontMetrics fm(v->font());
    // Header captions are measured with the header's font and cells with the view's font. Every
    // model row is checked, including rows scrolled out of view.
    for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c)) continue;
        const QString caption = v->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_LE(QFontMetrics(h->font()).horizontalAdvance(caption) + headerRoom(h), v->columnWidth(c))
            << v->objectName().toStdString() << ": " << caption.toStdString();
        for (int r = 0; r < v->model()->rowCount(); ++r) {
            const QString text = v->model()->index(r, c).data().toString();
            EXPECT_LE(fm.horizontalAdvance(text), v->columnWidth(c))
                << v->objectName().toStdString() << ": " << text.toStdString();
        }
    }
}

void expectTextsFit(const QTreeWidget* t) {
    const QHeaderView* h = t->header();
    const QFontMetrics fm(t->font());
    for (int c = 0; c < t->columnCount(); ++c) {
        if (h->isSectionHidden(c)) continue;
        const QString caption = t->headerItem()->text(c);
        EXPECT_LE(QFontMetrics(h->font()).horizontalAdvance(caption) + headerRoom(h), t->columnWidth(c))
            << t->objectName().toStdString() << ": " << caption.toStdString();
        // Only top-level items are checked; their children's texts are not measured.
        for (int r = 0; r < t->topLevelItemCount(); ++r) {
            const QString text = t->topLevelItem(r)->text(c);
            EXPECT_LE(fm.horizontalAdvance(text), t->columnWidth(c))
                << t->objectName().toStdString() << ": " << text.toStdString();
        }
    }
}

void expectShownInFull(const QWidget* w) {
    QString text;
    // For a widget of any other type the text stays empty, so the check passes.
    int room = w->contentsRect().width();
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        text = l->text();
    } else if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        // A check box or button shows its text beside its indicator or inside its frame.
        text = b->text().remove(u'&');
        // The non-text part of the size hint (indicator, margins, frame) is subtracted from the
        // width. Example: hint 120 with text 90 leaves 30, so a 100-wide box gives room 70 and a
        // 90-wide text fails.
        room = w->width() - (w->sizeHint().width() - QFontMetrics(w->font()).horizontalAdvance(text));
    } else if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        text = e->text();
        // The frame is subtracted from both sides, plus 4 more pixels for the edit's inner margin.
        room = e->width() - 2 * e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) - 4;
    } else if (auto* c = qobject_cast<const QComboBox*>(w)) {
        text = c->currentText();
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        // The style's edit-field rectangle leaves out the drop-down arrow, so only the text area
        // counts.
        room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width();
    }
    EXPECT_LE(QFontMetrics(w->font()).horizontalAdvance(text), room)
        << w->objectName().toStdString() << ": " << text.toStdString();
}

// gtest's listener list takes ownership of the listener.
void installGuiTestReset() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetAfterEachTest);
}

} // namespace zk::test
