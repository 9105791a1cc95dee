#include "guitest.h"

namespace zk::test {

namespace {
// Scripted with empty queues: a message of the next test never opens a real box.
void resetDialogs() {
    gui::setDialogDriver({});
    ui::startScript();
}

class ResetAfterEachTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { resetDialogs(); }
};
} // namespace

// The script is left as the test's home started it (a fixture may have queued answers already).
void GuiTest::SetUp() {
    gui::setDialogDriver({});
}

void GuiTest::TearDown() {
    resetDialogs();
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
        gui::takeWindow(it.key());
        if (it.value()) gui::registerWindow(it.key(), it.value());
    }
    for (auto it = m_steps.begin(); it != m_steps.end(); ++it) {
        gui::takeStep(it.key());
        if (it.value()) gui::registerStep(it.key(), it.value());
    }
    m_windows.clear();
    m_steps.clear();
}

void GuiTest::keepWindow(const QString& name) {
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
    if (!m_steps.contains(name)) m_steps.insert(name, gui::takeStep(name));
    gui::registerStep(name, std::move(step));
}

void installGuiTestReset() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetAfterEachTest);
}

} // namespace zk::test
