/*
 * Builds names that fit the byte limit and finds one not yet taken. freeFilePath() tries the plain
 * name, then those of numberedFileName() from 2 upwards, until isTaken answers false.
 */
#include "core/utils/file_names.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace kv::core {
namespace {

qsizetype encodedLength(const QString& name)
{
    // The limit counts encoded bytes, not QChars: in UTF-8 "é" takes two.
    return QFile::encodeName(name).size();
}

// Drops the stem's last character, never half of a surrogate pair.
void dropLastCharacter(QString& stem)
{
    stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() && stem[stem.size() - 2].isHighSurrogate() ? 2 : 1);
}

} // namespace

QString numberedFileName(const QString& fileName, int number)
{
    if (number <= 1)
        return fileName;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot at the very start belongs to the stem: ".profile" becomes ".profile (2)".
    QString stem = dot <= 0 ? fileName : fileName.left(dot);
    const QString extension = dot <= 0 ? QString() : fileName.mid(dot);
    const QString tag = QStringLiteral(" (%1)").arg(number);
    // With 251 ASCII characters before ".jpg", the tag " (2)" makes 259 bytes, so four characters
    // go.
    while (!stem.isEmpty() && encodedLength(stem + tag + extension) > kMaxFileNameBytes)
        dropLastCharacter(stem);
    return stem + tag + extension;
}

QString freeFilePath(
    const QString& folder, const QString& fileName, const std::function<bool(const QString& path)>& isTaken)
{
    const QDir dir(folder);
    QString candidate = dir.filePath(fileName);
    for (int number = 2; isTaken(candidate); ++number)
        candidate = dir.filePath(numberedFileName(fileName, number));
    return candidate;
}

QString temporaryFilePath(const QString& folder)
{
    // Sixteen zero-padded hex digits make each name 25 characters long.
    return QDir(folder).filePath(
        QStringLiteral(".kv-%1.part").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0')));
}

} // namespace kv::core
