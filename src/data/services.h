#pragma once
// The settings of the outside services (e-report, insurance status, care history, mail, web
// pages): one table with each setting's section, key, default and meaning. The program reads
// these values through serviceSetting(), the settings window and `zelkorctl doctor` walk the
// table, and a new home's Zelkor.ini is written from it with every key commented.

#include "data/probe.h"

#include <QList>
#include <QStringList>

#include <QString>
#include <functional>

namespace zk::services {

enum class Kind {
    Https,     // an https address
    Namespace, // an XML namespace (no blanks, quotes or markup characters)
    Host,      // a host name for pop3s
    Email,     // an e-mail address
    CaFile,    // a PEM file of trusted authorities; empty: the system's store
    Seconds,   // a whole number of seconds, 1..600
    Port,      // 1..65535
    Text,      // anything on one line
};

struct Setting {
    QString section, key;
    QString defaultValue; // what the program uses while the key is absent or empty
    QString label;        // the field's caption in the settings window
    QString meaning;      // one line for the README, the help page and the settings file
    Kind kind = Kind::Text;
};

struct Group {
    QString id;    // object names in the window: grp<id>, btnTest<id>, lblResult<id>
    QString title; // the group's caption
    QList<Setting> settings;
    ProbeKind probe = ProbeKind::Web; // what the group's connection test reaches
};

const QList<Group>& catalogue();
// The setting with this section and key (case-insensitive); nullptr when it is not in the table.
const Setting* find(const QString& section, const QString& key);

// The value the program uses: the stored one (trimmed), else the table's default. Only for keys
// of the table.
QString serviceSetting(const QString& section, const QString& key);
int serviceSeconds(const QString& section, const QString& key);

// Why `value` cannot be stored for `s` (Hungarian), or an empty text when it can. An empty value
// always can: it brings back the default.
QString check(const Setting& s, const QString& value);

// The service sections of a new home's settings file: each section with a comment line per key
// (its meaning and default) and the key itself, empty (so the program's default holds).
QString iniTemplate();

// The value a setting has for a test: (section, key) -> the value in use (default included).
using Values = std::function<QString(const QString& section, const QString& key)>;
// The stored values (serviceSetting).
Values storedValues();

// What a group's connection test reaches, with the service's own CA bundle and time-outs (the
// e-report address gets the library's endpoint path; the mail group tests all three providers;
// the web group every address that is set). The proxy is the caller's to add.
QList<ProbeRequest> probeRequests(const Group& g, const Values& values);

} // namespace zk::services
