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

} // namespace zk::test
