#pragma once
// Windows-1250 at the fund's boundaries (report files, returned lists, archive entry names).

#include <QByteArray>
#include <QString>
#include <optional>

namespace zk {

// The text in Windows-1250, or nothing when a character has no place in that code page;
// badChar receives the first such character.
std::optional<QByteArray> toCp1250(const QString& text, QChar* badChar = nullptr);
QString fromCp1250(const QByteArray& bytes);
bool isValidUtf8(const QByteArray& bytes);

} // namespace zk
