// Nodes built from picked and dropped files and folders; nothing is copied here.
#include "features/photo_selection/domain/services/app_functions.h"

#include "core/logging/log_categories.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace kv::photo_selection {
namespace {

constexpr auto kEntries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

QString randomUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// One line for every entry an import leaves out because it cannot be read; its name goes to
// the list the import names to the user.
void leaveOut(const QString& path, const QString& reason, QStringList& unreadable)
{
    qCInfo(lcImport).noquote() << "Import skips an entry it cannot read:" << path << "-" << reason;
    unreadable.append(QFileInfo(path).fileName());
}

// Entries whose names are not UTF-8 cannot be named in a document or a text, and the folder
// listing leaves them out without a word; they are found in the raw listing instead. Only
// entries the import would have taken count: folders and pictures, links only when followed.
void leaveOutNamesNotInUtf8(const QString& folder, bool followLinks, QStringList& unreadable)
{
    std::error_code error;
    for (std::filesystem::directory_iterator it(QFile::encodeName(folder).toStdString(), error), end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const QByteArray bytes(name.data(), qsizetype(name.size()));
        // Hidden entries stay out of every import anyway.
        if (bytes.startsWith('.') || QString::fromUtf8(bytes).toUtf8() == bytes)
            continue;
        const QString shown = QDir(folder).filePath(QString::fromUtf8(bytes));
        std::error_code statusError;
        if (!followLinks && it->is_symlink(statusError))
            continue;
        if (!it->is_directory(statusError) && !AppFunctions::isPicturePath(shown))
            continue;
        leaveOut(shown, QStringLiteral("its name is not UTF-8"), unreadable);
    }
}

// Picked items: links followed, each real folder entered once.
LocalObjectEntity buildPicked(const QFileInfo& item, QSet<QString>& visitedFolders, QStringList& unreadable)
{
    const core::DateTime now = core::DateTime::now();
    const QString path = item.absoluteFilePath();
    if (item.isDir()) {
        visitedFolders.insert(item.canonicalFilePath());
        LocalObjectList children;
        leaveOutNamesNotInUtf8(path, true, unreadable);
        for (const QFileInfo& entry : QDir(path).entryInfoList(kEntries, QDir::Name)) {
            if (entry.isSymLink() && !entry.exists()) {
                leaveOut(entry.absoluteFilePath(), QStringLiteral("a link that leads nowhere"), unreadable);
            } else if (entry.isDir()) {
                if (visitedFolders.contains(entry.canonicalFilePath())) {
                    qCInfo(lcImport).noquote() << "Import skips a folder it already holds:" << entry.absoluteFilePath();
                } else if (!entry.isReadable() || !entry.isExecutable()) {
                    leaveOut(entry.absoluteFilePath(), QStringLiteral("a folder without access"), unreadable);
                } else {
                    children.append(buildPicked(entry, visitedFolders, unreadable));
                }
            } else if (entry.isFile()) {
                if (AppFunctions::isPicturePath(entry.absoluteFilePath()))
                    children.append(buildPicked(entry, visitedFolders, unreadable));
            } else {
                leaveOut(entry.absoluteFilePath(), QStringLiteral("neither file nor folder"), unreadable);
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
    QStringList unreadable;
};

BuiltNode buildPickedAt(QString path)
{
    BuiltNode built;
    try {
        QSet<QString> visited;
        built.node = buildPicked(QFileInfo(path), visited, built.unreadable);
    } catch (const std::exception& error) {
        built.error = QString::fromUtf8(error.what());
    }
    return built;
}

LocalObjectEntity droppedFile(const QFileInfo& file)
{
    const QString suffix = file.suffix().toLower();
    return LocalObjectEntity(randomUuid(), file.fileName(), double(file.size()),
        suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix, std::nullopt, file.absoluteFilePath(),
        core::DateTime::fromQDateTime(file.metadataChangeTime()), core::DateTime::fromQDateTime(file.lastModified()));
}

// Dropped folders: links inside are left out, never followed.
LocalObjectEntity droppedFolder(const QFileInfo& folder, QStringList& unreadable)
{
    const QString path = folder.absoluteFilePath();
    if (!folder.isReadable() || !folder.isExecutable())
        throw std::runtime_error(("Cannot list folder: " + path).toStdString());
    LocalObjectList children;
    leaveOutNamesNotInUtf8(path, false, unreadable);
    for (const QFileInfo& entry : QDir(path).entryInfoList(kEntries, QDir::Name)) {
        if (entry.isSymLink())
            continue;
        if (entry.isDir())
            children.append(droppedFolder(entry, unreadable));
        else if (entry.isFile() && AppFunctions::isPicturePath(entry.absoluteFilePath()))
            children.append(droppedFile(entry));
    }
    return LocalObjectEntity(randomUuid(), folder.fileName(), 0, LocalObjectModel::kFolderType, std::move(children),
        path, core::DateTime::fromQDateTime(folder.metadataChangeTime()),
        core::DateTime::fromQDateTime(folder.lastModified()));
}

struct DroppedNodes {
    LocalObjectList nodes;
    QStringList unreadable;
};

DroppedNodes parseDropped(QStringList paths)
{
    DroppedNodes dropped;
    for (const QString& path : paths) {
        const QFileInfo item(path);
        try {
            if (item.isFile()) {
                if (AppFunctions::isPicturePath(path))
                    dropped.nodes.append(droppedFile(item));
            } else if (item.isDir()) {
                // A folder that fails is left out whole and counts once.
                QStringList inside;
                dropped.nodes.append(droppedFolder(item, inside));
                dropped.unreadable += inside;
            } else if (path.contains(QChar::ReplacementCharacter)) {
                // A name that was not UTF-8 reaches here decoded beyond repair.
                leaveOut(path, QStringLiteral("its name is not UTF-8"), dropped.unreadable);
            }
        } catch (const std::exception& error) {
            leaveOut(path, QString::fromUtf8(error.what()), dropped.unreadable);
        }
    }
    return dropped;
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

QCoro::Task<LocalObjectEntity> AppFunctions::buildLocalObject(QString path, QStringList* unreadable)
{
    BuiltNode built = co_await QtConcurrent::run(buildPickedAt, path);
    if (!built.node)
        throw std::runtime_error(built.error.toStdString());
    if (unreadable)
        *unreadable += built.unreadable;
    co_return std::move(*built.node);
}

QCoro::Task<LocalObjectList> AppFunctions::parseDroppedItems(QStringList paths, QStringList* unreadable)
{
    DroppedNodes dropped = co_await QtConcurrent::run(parseDropped, paths);
    if (unreadable)
        *unreadable += dropped.unreadable;
    co_return std::move(dropped.nodes);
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
