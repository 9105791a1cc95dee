#pragma once
// Headless window tests: hand the dialogs a window opens to the test, and read what was shown.

#include "app/guiactions.h"
#include "data/ui.h"

#include <QDialog>
#include <QStringList>
#include <functional>

namespace zk::test {

// Hands every dialog of type T to the function; other dialogs are cancelled.
template <typename T> struct Drive {
    explicit Drive(std::function<void(T*)> f) {
        gui::setDialogDriver([f](QDialog* d) -> int {
            if (auto* t = qobject_cast<T*>(d)) {
                f(t);
                return t->result();
            }
            return QDialog::Rejected;
        });
    }
    ~Drive() { gui::setDialogDriver({}); }
};

// The texts of every message shown so far.
inline QStringList shownTexts() {
    QStringList out;
    for (const auto& m : ui::script().shown)
        out << m.text;
    return out;
}

} // namespace zk::test
