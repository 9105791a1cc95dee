#pragma once
// Pictures of a patient: files in the home's Images folder, one Beteg_blob row per picture that
// links the file to the patient and holds its note. A file and its row are made and removed
// together.

#include "data/db.h"

#include <QString>
#include <stdexcept>

namespace zk::pictures {

// A picture file could not be copied or removed; the text says which and why.
class PictureError : public std::runtime_error {
  public:
    explicit PictureError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

  private:
    QString m_text;
};

// The home's Images folder.
QString imagesDir();

// The stored extension of a chosen file: its name's characters from the first full stop on, at
// most four ("photo.jpeg" -> ".jpe"); a name without a full stop gives its first four characters.
QString extensionOf(const QString& chosenFile);

// The first free number-and-extension name in dir: the smallest N from 0 up for which no file N+ext
// exists and no stored picture row has that name (both compared without regard to case).
QString nextFileName(const QString& dir, const QString& ext, Database& db = Database::main());

// The file of a stored name in dir, found without regard to case (restored archives carry
// upper-case names); empty when there is none.
QString findFile(const QString& dir, const QString& name);

// The placeholder shown for a picture whose file is missing; empty when it is not there either.
QString placeholderFile(const QString& dir);

// The patient's pictures in their stored order (Beteg_blob rows).
Query list(qlonglong patientId, Database& db = Database::main());

// Copies the chosen file into dir under the next free name (through a temporary name, so a failed
// copy leaves neither a file nor a row), then stores its row. Returns the new row's id.
// Throws PictureError for the file, DbError for the row (the copied file is removed again).
struct Added {
    qlonglong id = 0;
    QString kep;
};
Added add(qlonglong patientId, const QString& source, const QString& dir, Database& db = Database::main());

// Deletes the row and then its file (found without regard to case). Throws DbError for the row and
// PictureError when the file stays.
void remove(qlonglong id, const QString& kep, const QString& dir, Database& db = Database::main());

// Stores the note of one picture exactly as typed.
void saveNote(qlonglong id, const QString& note, Database& db = Database::main());

} // namespace zk::pictures
