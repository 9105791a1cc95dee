#include "care/pictures.h"

#include "data/appstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

namespace zk::pictures {

namespace {

// A stored name is a plain file name; anything that could reach outside the folder is no picture.
bool plainName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

QSet<QString> lowerNames(const QStringList& names) {
    QSet<QString> out;
    for (const QString& n : names)
        out.insert(n.toLower());
    return out;
}

// Copies source into the open file; false with the reason on a read or write failure.
bool copyInto(const QString& source, QFile& target, QString* error) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (target.write(chunk) != chunk.size()) {
            *error = target.errorString();
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        *error = in.errorString();
        return false;
    }
    if (!target.flush()) {
        *error = target.errorString();
        return false;
    }
    return true;
}

} // namespace

QString imagesDir() {
    return AppState::instance().homePath(QStringLiteral("Images"));
}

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
    if (!QDir().mkpath(dir)) throw PictureError(QStringLiteral("A képek mappája nem hozható létre: ") + dir);
    const QString ext = extensionOf(source);

    QTemporaryFile temp(QDir(dir).filePath(QStringLiteral(".ujkep-XXXXXX")));
    QString error;
    if (!temp.open() || !copyInto(source, temp, &error))
        throw PictureError(QStringLiteral("A kép nem másolható a képek közé: ") +
                           (error.isEmpty() ? temp.errorString() : error));
    temp.close();
    // The copy gets its final name only when it is whole. The rename never replaces a file, so a
    // name another workstation took meanwhile sends us on to the next free one.
    Added added;
    for (int attempt = 0; attempt < 100 && added.kep.isEmpty(); ++attempt) {
        const QString name = nextFileName(dir, ext, db);
        if (temp.rename(QDir(dir).filePath(name))) added.kep = name;
    }
    if (added.kep.isEmpty())
        throw PictureError(QStringLiteral("A kép nem nevezhető át: ") + temp.errorString());
    temp.setAutoRemove(false);

    const QString file = QDir(dir).filePath(added.kep);
    try {
        Transaction t(db);
        db.exec(QStringLiteral("INSERT INTO Beteg_blob (bAzon, kep) VALUES (:bazon, :kep)"),
                {{QStringLiteral("bazon"), patientId}, {QStringLiteral("kep"), added.kep}});
        added.id = db.lastInsertId();
        t.commit();
    } catch (...) {
        QFile::remove(file);
        throw;
    }
    return added;
}

void remove(qlonglong id, const QString& kep, const QString& dir, Database& db) {
    db.exec(QStringLiteral("DELETE FROM Beteg_blob WHERE id=:id"), {{QStringLiteral("id"), id}});
    const QString file = findFile(dir, kep);
    if (!file.isEmpty() && !QFile::remove(file))
        throw PictureError(QStringLiteral("A kép fájlja nem törölhető: ") + file);
}

void saveNote(qlonglong id, const QString& note, Database& db) {
    db.exec(QStringLiteral("UPDATE Beteg_blob SET picnote=:note WHERE id=:id"),
            {{QStringLiteral("note"), note}, {QStringLiteral("id"), id}});
}

} // namespace zk::pictures
