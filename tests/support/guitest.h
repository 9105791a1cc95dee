#pragma once
// Base of the window tests. Every test starts and ends without a dialog driver and with an empty
// scripted dialog service, and the windows and steps a test puts in for itself are taken out
// again, so no test leaves a driver or an opener that holds its dead locals.

#include "app/guiactions.h"
#include "data/ui.h"
#include "dialogdrive.h"

#include <QDialog>
#include <QHash>
#include <QStringList>
#include <QTableView>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace zk::test {

class GuiTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A window or step for this test only; what was registered under the name before comes back
    // after the test.
    void overrideWindow(const QString& name, gui::Opener opener);
    void overrideWindow(const QString& name, gui::SimpleOpener opener);
    void overrideStep(const QString& name, gui::Step step);

  private:
    void keepWindow(const QString& name);
    QHash<QString, gui::Opener> m_windows; // empty opener: none was registered
    QHash<QString, gui::Step> m_steps;
};

// Resets the dialog driver and the scripted dialog service after every test of a GUI test
// program, also after tests that do not use GuiTest.
void installGuiTestReset();

// The surgery's screen: the window tests run on an offscreen screen of this size (gui_main).
constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;
// What a window manager adds around a window: borders and the title bar.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 38;

// Shows the window (when it is not shown yet) and checks that it, with the window manager's
// frame, fits the surgery's screen.
void expectFitsScreen(QWidget* window, const QString& what = QString());

// Captions of a grid's shown columns, left to right.
QStringList shownCaptions(const QTableView* v);
// Every shown column of a grid (or entry list) is wide enough for its caption and its texts.
void expectTextsFit(const QTableView* v);
void expectTextsFit(const QTreeWidget* t);
// A label, button, check box, line edit or combo box shows its text in full.
void expectShownInFull(const QWidget* w);

} // namespace zk::test
