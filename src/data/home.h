#pragma once
// The program directory ("home"): --home DIR, else ZELKOR_HOME, else the executable's directory.
// A new home is laid out from the shipped template beside the executable.

#include <QString>
#include <QStringList>

namespace zk {

// Picks the home from the command line and the environment; removes "--home DIR" from args. Without
// either: the executable's folder when it is writable and holds the template (a copied or built
// program), else the user's data folder ($XDG_DATA_HOME/zelkor, ~/.local/share/zelkor).
QString resolveHome(QStringList& args, const QString& executableDir);
// Shipped data of an installed program: /usr/share/zelkor for /usr/lib/zelkor/zelkor.
QString installedDataDir(const QString& executableDir);
// Folder that holds the shipped files (template database, images, help, report definitions): beside
// the executable, else the installed data folder's template/.
QString templateDir(const QString& executableDir);
// Creates the folders and copies every shipped file that the home lacks (never overwrites).
// Writes the settings defaults. Returns false with a reason when the home cannot be laid out.
bool layoutHome(const QString& home, const QString& templateDirectory, QString* error = nullptr);

} // namespace zk
