/*
 * Keeps the picture files and their Beteg_blob rows in step. A new file name is a number plus the
 * source's extension, free both in the folder and among all stored rows. Files are looked up
 * without regard to case. add copies and then inserts, removing the copy if the insert fails;
 * remove deletes the row and then the file.
 */
#include "care/pictures.h"

#include "data/appstate.h"
#include "data/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace zk::pictures {

namespace {

// A stored name is a plain file name; anything that could reach outside the folder is no picture.
bool plainName(const QString& name) {
    // Rejects empty names, names with either slash, and the two dot names.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

QSet<QString> lowerNames(const QStringList& names) {
    QSet<QString> out;
    for (const QString& n : names)
        out.insert(n.toLower());
    return out;
}

} // namespace

QString imagesDir() {
    return AppState::instance().homePath(QStringLiteral("Images"));
}

// From the first full stop, so "scan.tar.gz" gives ".tar"; "README" gives "READ".
QString extensionOf(const QString& chosenFile) {
    const QString name = QFileInfo(chosenFile).fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name.left(4) : name.mid(dot, 4);
}

QString nextFileName(const QString& dir, const QString& ext, Database& db) {
    QSet<QString> taken = lowerNames(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System));
    const Query stored = db.select(QStringLiteral("SELECT kep FROM Beteg_blob WHERE kep IS NOT NULL"));
    for (int r = 0; r < stored.size(); ++r)
        taken.insert(stored.text(r, QStringLiteral("kep")).toLower());
    for (qlonglong n = 0;; ++n) {
        const QString name = QString::number(n) + ext;
        if (!taken.contains(name.toLower())) return name;
    }
}

QString findFile(const QString& dir, const QString& name) {
    if (!plainName(name)) return {};
    const QDir d(dir);
    // The exact name is tried first; the directory is scanned only when it fails.
    if (QFileInfo(d.filePath(name)).isFile()) return d.filePath(name);
    for (const QString& f : d.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (f.compare(name, Qt::CaseInsensitive) == 0) return d.filePath(f);
    return {};
}

QString placeholderFile(const QString& dir) {
    return findFile(dir, QStringLiteral("torolve.jpg"));
}

Query list(qlonglong patientId, Database& db) {
    return db.select(QStringLiteral("Select * From beteg_blob WHERE bazon=:mvbetegazon ORDER BY id"),
                     {{QStringLiteral("mvbetegazon"), patientId}});
}

Added add(qlonglong patientId, const QString& source, const QString& dir, Database& db) {
    if (!QFileInfo(source).isFile()) throw PictureError(QStringLiteral("A fájl nem található: ") + source);
    QString error;
    if (!makePrivateDir(dir, &error))
        throw PictureError(QStringLiteral("A képek mappája nem hozható létre: ") + dir + u'\n' + error);
    const QString ext = extensionOf(source);
    // The copy gets its final name only when it is whole, and never replaces a file: a name another
    // workstation took meanwhile sends us on to the next free one.
    Added added;
    if (!copyToNewFile(
            source, dir, [&] { return nextFileName(dir, ext, db); }, &added.kep, &error))
        throw PictureError(QStringLiteral("A kép nem másolható a képek közé: ") + error);

    const QString file = QDir(dir).filePath(added.kep);
    // If the insert or the commit throws, the new copy is deleted and the exception is rethrown,
    // so no file is left without its row.
    try {
        Transaction t(db);
        added.id = db.insert(QStringLiteral("Beteg_blob"),
                             {{QStringLiteral("bAzon"), patientId}, {QStringLiteral("kep"), added.kep}});
        t.commit();
    } catch (...) {
        QFile::remove(file);
        throw;
    }
    return added;
}

void remove(qlonglong id, const QString& kep, const QString& dir, Database& db) {
    // The row goes first, so a failed row delete leaves the file in place; a file that is already
    // missing is not an error.
    db.remove(QStringLiteral("Beteg_blob"), QStringLiteral("id"), id);
    const QString file = findFile(dir, kep);
    if (!file.isEmpty() && !QFile::remove(file))
        throw PictureError(QStringLiteral("A kép fájlja nem törölhető: ") + file);
}

void saveNote(qlonglong id, const QString& note, Database& db) {
    db.update(QStringLiteral("Beteg_blob"), {{QStringLiteral("picnote"), note}}, QStringLiteral("id"), id);
}

} // namespace zk::pictures
