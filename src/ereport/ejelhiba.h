#pragma once
// The e-report service's error codes and the texts shown for them.

#include <QString>
#include <QVector>

namespace zk::ereport {

struct EjelHiba {
    int kod = 0;
    QString szoveg;
};

// Every record in the service's order (several codes share a text; leading blanks belong to it).
const QVector<EjelHiba>& ejelhiba();

// The text for a code: the table's, or the code followed by "- meghatározatlan hiba!"; empty for 0.
QString ejelHibaText(int kod);

// Shows the text in the error dialog "E-jelentés hiba!"; nothing for 0.
void showEjelHiba(int kod);

} // namespace zk::ereport
