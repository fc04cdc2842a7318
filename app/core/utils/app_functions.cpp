/*
 * Gives the features static helpers for toasts, the clipboard, PINs, text width, share links, the
 * stored user and upload compression. The helpers keep no state of their own: the three
 * stored-user coroutines meet only through kStoredUserKey, and both link builders start from
 * shareLinkBase(). compressFiles() needs its folder first, then hands the slow work to a pool
 * thread and awaits it.
 */
#include "core/utils/app_functions.h"

#include "core/images/upload_compression.h"
#include "core/logging/log_categories.h"
#include "core/platform/key_value_store.h"
#include "core/platform/standard_directories.h"
#include "core/widgets/toast.h"

#include <kavisto/deployment_settings.h>

#include <QClipboard>
#include <QCoroFuture>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <sodium.h>

#include <stdexcept>

namespace kv::core {

void AppFunctions::showToast(const QString& message)
{
    kv::core::showToast(message);
}

bool AppFunctions::copyToClipboard(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    // True also when there is no clipboard object, so the answer does not prove a copy.
    return true;
}

QString AppFunctions::generateProjectPIN()
{
    // sodium_init() may be called again: it answers 1 when already initialised, and only a
    // negative value is a failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    // randombytes_uniform has no modulo bias.
    return QString::number(100000 + randombytes_uniform(900000));
}

double AppFunctions::computeTextWidth(const QString& text, const NormalTextStyle& style)
{
    // Only the font of the style counts here; its line height and colour play no part.
    QTextLayout layout(text, style.font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    double width = 0;
    if (line.isValid()) {
        // Puts the whole text on this one line, so naturalTextWidth() measures all of it.
        line.setNumColumns(text.size());
        width = line.naturalTextWidth();
    }
    layout.endLayout();
    return width + 50;
}

bool KeyboardTrackerService::isShiftKeyPressed()
{
    // Asks the window system for the current state; keyboardModifiers() would give the state as of
    // the last event received.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

QString AppConfig::shareLinkBase()
{
    return QString::fromUtf8(kv::deployment::shareLinkBaseUrl.data(), qsizetype(kv::deployment::shareLinkBaseUrl.size()));
}

QString AppConfig::generateShareUrl(const QString& sharePin)
{
    // Nothing is percent-encoded, and the base must not end in a slash or the link gets two.
    return shareLinkBase() + QStringLiteral("/app/albums/") + sharePin;
}

QString AppConfig::generatePhotoSelectionUrl(const QString& projectId)
{
    return shareLinkBase() + QStringLiteral("/app/projects/") + projectId + QStringLiteral("/photo-selection");
}

} // namespace kv::core


namespace kv::core {

QCoro::Task<void> AppFunctions::storeUser(QString userJson)
{
    co_await kv::app::KeyValueStore::setString(kStoredUserKey, std::move(userJson));
}

QCoro::Task<std::optional<QString>> AppFunctions::getStoredUser()
{
    co_return co_await kv::app::KeyValueStore::getString(kStoredUserKey);
}

QCoro::Task<void> AppFunctions::clearStoredUser()
{
    co_await kv::app::KeyValueStore::remove(kStoredUserKey);
}

QCoro::Task<QStringList> AppFunctions::compressFiles(QStringList paths)
{
    QString temporaryFolder;
    try {
        temporaryFolder = co_await kv::app::StandardDirectories::temporaryDirectory();
    } catch (const std::exception& error) {
        // The cause goes to the log only; the caller gets the fixed message. Errors of the
        // compression below are outside this try and keep their own text.
        qCWarning(lcImages).noquote() << "❌ No temporary folder for compression:" << error.what();
        throw std::runtime_error("Unable to get temporary directory");
    }
    co_return co_await QtConcurrent::run(images::compressForUpload, paths, temporaryFolder);
}

} // namespace kv::core
