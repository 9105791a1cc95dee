#pragma once
// The program directory ("home"): --home DIR, else ZELKOR_HOME, else the executable's directory.
// A new home is laid out from the shipped template beside the executable.

#include <QString>
#include <QStringList>

namespace zk {

// Picks the home from the command line and the environment; removes "--home DIR" from args.
QString resolveHome(QStringList& args, const QString& executableDir);
// Folder that holds the shipped files (template database, images, help, report definitions).
QString templateDir(const QString& executableDir);
// Creates the folders and copies every shipped file that the home lacks (never overwrites).
// Writes the settings defaults. Returns false with a reason when the home cannot be laid out.
bool layoutHome(const QString& home, const QString& templateDirectory, QString* error = nullptr);

} // namespace zk
