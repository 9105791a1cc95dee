#pragma once
// `zelkorctl doctor`: checks a home and prints one line per check. A line starting with "TEENDŐ"
// is a finding and says what to do; "rendben" lines passed, "kihagyva" lines were not checked
// (a service whose address is not set in Zelkor.ini, the mailbox of an institution without one).
// The exit status is 0 only when no line is a finding.

#include <QStringList>

namespace zk::doctor {

struct Line {
    enum Kind { Ok, Todo, Skipped };
    Kind kind = Ok;
    QString text;
};

struct Options {
    QString home;
    QString templateDir;      // the shipped files a home is laid out from
    int backupMaxDays = 7;    // an older backup is a finding
    qint64 minFreeMiB = 1024; // less free space beside the database is a finding
    int certMinDays = 30;     // a service certificate that expires sooner is a finding
};

QList<Line> run(const Options& options);
QString format(const Line& line);

} // namespace zk::doctor
