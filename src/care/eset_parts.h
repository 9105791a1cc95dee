#pragma once
// What the files of the case window (eset*.cpp) share: the grid helpers, the patient chosen last
// time, and the buttons whose function another subsystem registers.

#include "app/guiactions.h"
#include "care/gridutil.h"

#include <QTableView>
#include <QVariant>

namespace zk::esetparts {

using care::button;
using care::findPrefix;
using care::setCurrentRow;
using care::showColumns;

inline int rowOf(const QTableView* v) {
    return care::currentRow(v);
}

// The patient selected last time the window was used.
inline qlonglong& lastPatient() {
    static qlonglong id = 0;
    return id;
}

// A button whose function another subsystem registers: usable only when it is there.
inline void setSeam(QWidget* w, const QString& seamName) {
    w->setProperty("seam", seamName);
}
inline void enable(QWidget* w, bool on) {
    const QString seamName = w->property("seam").toString();
    w->setEnabled(on && (seamName.isEmpty() || gui::hasWindow(seamName)));
}

} // namespace zk::esetparts
