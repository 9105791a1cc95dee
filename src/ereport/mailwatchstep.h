#pragma once
// One tick of the main window's validation-code mail watcher (timer_mail).

class QWidget;

namespace zk::ereport {

// Reads the default institution's mailbox off the window's thread. False stops the watcher: the
// code was found, or the mailbox could not be reached. Messages stay on the server.
bool mailWatchTick(QWidget* parent);

} // namespace zk::ereport
