// Nodes built from picked and dropped files and folders; nothing is copied here.
#include "features/photo_selection/domain/services/app_functions.h"

#include <QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>

namespace kv::photo_selection {
namespace {

constexpr auto kEntries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

QString randomUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// Picked items: links followed, each real folder entered once.
LocalObjectEntity buildPicked(const QFileInfo& item, QSet<QString>& visitedFolders)
{
    const core::DateTime now = core::DateTime::now();
    const QString path = item.absoluteFilePath();
    if (item.isDir()) {
        visitedFolders.insert(item.canonicalFilePath());
        LocalObjectList children;
        for (const QFileInfo& entry : QDir(path).entryInfoList(kEntries, QDir::Name)) {
            if (entry.isSymLink() && !entry.exists()) {
                qInfo().noquote() << "Import skips a link that leads nowhere:" << entry.absoluteFilePath();
            } else if (entry.isDir()) {
                if (visitedFolders.contains(entry.canonicalFilePath()))
                    qInfo().noquote() << "Import skips a folder it already holds:" << entry.absoluteFilePath();
                else if (!entry.isReadable() || !entry.isExecutable())
                    qInfo().noquote() << "Import skips a folder it cannot read:" << entry.absoluteFilePath();
                else
                    children.append(buildPicked(entry, visitedFolders));
            } else if (entry.isFile()) {
                if (AppFunctions::isPicturePath(entry.absoluteFilePath()))
                    children.append(buildPicked(entry, visitedFolders));
            } else {
                qInfo().noquote() << "Import skips an entry that is neither file nor folder:" << entry.absoluteFilePath();
            }
        }
        return LocalObjectEntity(AppFunctions::timeBasedUuid(), item.fileName(), 0, LocalObjectModel::kFolderType,
            std::move(children), path, now, now);
    }
    if (item.isFile()) {
        if (!AppFunctions::isPicturePath(path))
            throw std::runtime_error(("Non-image file not allowed: " + path).toStdString());
        const QString suffix = item.suffix();
        return LocalObjectEntity(AppFunctions::timeBasedUuid(), item.fileName(), double(item.size()),
            suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix, std::nullopt, path, now, now);
    }
    throw std::runtime_error(("Unsupported entity type: " + path).toStdString());
}

// The node, or the error's text: a worker thread hands only its own exception types back intact.
struct BuiltNode {
    std::optional<LocalObjectEntity> node;
    QString error;
};

BuiltNode buildPickedAt(QString path)
{
    try {
        QSet<QString> visited;
        return BuiltNode{buildPicked(QFileInfo(path), visited), QString()};
    } catch (const std::exception& error) {
        return BuiltNode{std::nullopt, QString::fromUtf8(error.what())};
    }
}

LocalObjectEntity droppedFile(const QFileInfo& file)
{
    const QString suffix = file.suffix().toLower();
    return LocalObjectEntity(randomUuid(), file.fileName(), double(file.size()),
        suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix, std::nullopt, file.absoluteFilePath(),
        core::DateTime::fromQDateTime(file.metadataChangeTime()), core::DateTime::fromQDateTime(file.lastModified()));
}

// Dropped folders: links inside are left out, never followed.
LocalObjectEntity droppedFolder(const QFileInfo& folder)
{
    const QString path = folder.absoluteFilePath();
    if (!folder.isReadable() || !folder.isExecutable())
        throw std::runtime_error(("Cannot list folder: " + path).toStdString());
    LocalObjectList children;
    for (const QFileInfo& entry : QDir(path).entryInfoList(kEntries, QDir::Name)) {
        if (entry.isSymLink())
            continue;
        if (entry.isDir())
            children.append(droppedFolder(entry));
        else if (entry.isFile() && AppFunctions::isPicturePath(entry.absoluteFilePath()))
            children.append(droppedFile(entry));
    }
    return LocalObjectEntity(randomUuid(), folder.fileName(), 0, LocalObjectModel::kFolderType, std::move(children),
        path, core::DateTime::fromQDateTime(folder.metadataChangeTime()),
        core::DateTime::fromQDateTime(folder.lastModified()));
}

LocalObjectList parseDropped(QStringList paths)
{
    LocalObjectList nodes;
    for (const QString& path : paths) {
        const QFileInfo item(path);
        try {
            if (item.isFile()) {
                if (AppFunctions::isPicturePath(path))
                    nodes.append(droppedFile(item));
            } else if (item.isDir()) {
                nodes.append(droppedFolder(item));
            }
        } catch (const std::exception& error) {
            qInfo().noquote() << "Drop skips" << path << "-" << error.what();
        }
    }
    return nodes;
}

} // namespace

bool AppFunctions::isPicturePath(const QString& path)
{
    const QString last = path.toLower().section(QLatin1Char('.'), -1);
    if (!path.contains(QLatin1Char('.')) || last.contains(QLatin1Char('/')))
        return false;
    return last == QLatin1String("jpg") || last == QLatin1String("jpeg") || last == QLatin1String("png")
        || last == QLatin1String("webp");
}

QCoro::Task<LocalObjectEntity> AppFunctions::buildLocalObject(QString path)
{
    BuiltNode built = co_await QtConcurrent::run(buildPickedAt, path);
    if (!built.node)
        throw std::runtime_error(built.error.toStdString());
    co_return std::move(*built.node);
}

QCoro::Task<LocalObjectList> AppFunctions::parseDroppedItems(QStringList paths)
{
    co_return co_await QtConcurrent::run(parseDropped, paths);
}

QString AppFunctions::timeBasedUuid()
{
    // 100-nanosecond steps since 1582-10-15, the start of the Gregorian calendar.
    constexpr quint64 kGregorianOffset = 0x01B21DD213814000ULL;
    static std::atomic<quint64> lastStamp{0};
    static const quint16 clockSequence = quint16(QRandomGenerator::system()->bounded(1 << 14));
    static const quint64 node = [] {
        // A random node id has its multicast bit set, so it never looks like a hardware address.
        quint64 value = QRandomGenerator::system()->generate64() & 0xFFFFFFFFFFFFULL;
        return value | 0x010000000000ULL;
    }();

    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    quint64 stamp = quint64(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100)
        + kGregorianOffset;
    // Two ids within one step still differ.
    quint64 previous = lastStamp.load();
    do {
        if (stamp <= previous)
            stamp = previous + 1;
    } while (!lastStamp.compare_exchange_weak(previous, stamp));

    const quint32 timeLow = quint32(stamp & 0xFFFFFFFFULL);
    const quint16 timeMid = quint16((stamp >> 32) & 0xFFFF);
    const quint16 timeHighAndVersion = quint16(((stamp >> 48) & 0x0FFF) | 0x1000);
    const quint8 sequenceHigh = quint8(((clockSequence >> 8) & 0x3F) | 0x80);
    const quint8 sequenceLow = quint8(clockSequence & 0xFF);
    return QStringLiteral("%1-%2-%3-%4%5-%6")
        .arg(timeLow, 8, 16, QLatin1Char('0'))
        .arg(timeMid, 4, 16, QLatin1Char('0'))
        .arg(timeHighAndVersion, 4, 16, QLatin1Char('0'))
        .arg(sequenceHigh, 2, 16, QLatin1Char('0'))
        .arg(sequenceLow, 2, 16, QLatin1Char('0'))
        .arg(node, 12, 16, QLatin1Char('0'));
}

} // namespace kv::photo_selection
