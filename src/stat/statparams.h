#pragma once
// The choices of the statistics window as the statistics themselves need them: the period, the
// codes of the doctors, surgeries and payment categories that belong to the run (an all-items box
// already resolved into every code), and the narrowing fields of the log statistics.

#include <QDate>
#include <QString>
#include <QStringList>

namespace zk::stat {

struct StatParams {
    QDate start, end;
    QStringList doctors;    // doctor codes (5 characters)
    QStringList surgeries;  // surgery codes (9 characters)
    QStringList categories; // payment category codes (2 characters)
    bool correctionsOnly = false;
    QString institutionCode; // "QEB kódja:" of the window
    QString institutionName; // "Intézet neve:" of the window
    QString talveUser;       // empty: every user's log rows
    QString taj;             // the TAJ field as typed; it narrows only with 9 characters
};

} // namespace zk::stat
