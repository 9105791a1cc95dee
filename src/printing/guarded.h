#pragma once
// A print's reads under one roof: a database failure ends the busy cursor and is shown, and the
// print reports it did not happen.

#include "data/db.h"
#include "data/ui.h"

namespace zk::print {

template <class F> bool guarded(F&& f) {
    try {
        return f();
    } catch (const DbError& e) {
        ui::setBusy(false);
        MyMessage(e.text(), mkError, mbOk, QStringLiteral("Adatbázis hiba!"));
        return false;
    }
}

} // namespace zk::print
