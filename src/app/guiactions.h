#pragma once
// Windows that the main menu and other windows open, registered by the subsystem that builds them.
// A name without a window leads to one seam that tells the user the function is not available.

#include <QString>
#include <functional>

class QWidget;
class QDialog;

namespace zk::gui {

using Opener = std::function<void(QWidget* parent, int arg)>;
void registerWindow(const QString& name, Opener opener);
bool hasWindow(const QString& name);
void openWindow(const QString& name, QWidget* parent, int arg = 0);

// Runs a dialog modally, or hands it to the test driver when one is set (headless window tests).
using DialogDriver = std::function<int(QDialog*)>;
void setDialogDriver(DialogDriver driver);
int execDialog(QDialog* dialog);

// Start-up steps owned by other subsystems (structure upgrade, code tables, library check,
// compaction offer …), registered the same way; a missing step counts as done.
using Step = std::function<bool(QWidget* parent)>;
void registerStep(const QString& name, Step step);
bool hasStep(const QString& name);
bool runStep(const QString& name, QWidget* parent, bool missingResult = true);

} // namespace zk::gui
