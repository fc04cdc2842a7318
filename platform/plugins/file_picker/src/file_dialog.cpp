/*
 * Opens a QFileDialog without waiting for it and hands the outcome to a callback, with helpers
 * that read call arguments and pack the chosen paths for the reply. The callback sits in a shared
 * holder that two signals can reach; whichever comes first empties it.
 */
#include "kavisto/plugins/file_dialog.h"

#include <QFileDialog>
#include <QRegularExpression>

#include <memory>
#include <utility>

namespace kv::plugins {

namespace {

// For example, "jpg" and "123" give "Allowed files (*.jpg *.JPG *.123)": digits have no case, so
// they get one pattern. A mixed form such as "Jpg" is not listed.
QString nameFilter(const QStringList& extensions)
{
    // Camera files often carry upper-case extensions and the dialog's matching is case-sensitive here.
    QStringList patterns;
    for (const QString& extension : extensions) {
        patterns << QStringLiteral("*.") + extension.toLower();
        if (extension.toUpper() != extension.toLower())
            patterns << QStringLiteral("*.") + extension.toUpper();
    }
    return QStringLiteral("Allowed files (%1)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

void showFileDialog(QWidget* parent, const FileDialogRequest& request, FileDialogDone onDone)
{
    auto* dialog = new QFileDialog(parent, request.title, request.initialDirectory);
    // Nothing here keeps the dialog after it closes, so it has to delete itself, even when there
    // is no parent to do so.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    switch (request.mode) {
    case FileDialogRequest::Mode::openFile:
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case FileDialogRequest::Mode::openFiles:
        dialog->setFileMode(QFileDialog::ExistingFiles);
        break;
    case FileDialogRequest::Mode::directory:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    case FileDialogRequest::Mode::save:
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        if (!request.suggestedName.isEmpty())
            dialog->selectFile(request.suggestedName);
        break;
    }
    if (!request.extensions.isEmpty() && request.mode != FileDialogRequest::Mode::directory)
        dialog->setNameFilter(nameFilter(request.extensions));

    // Whatever ends the dialog, the caller hears exactly once.
    auto done = std::make_shared<FileDialogDone>(std::move(onDone));
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done](int code) {
        if (!*done)
            return;
        // Emptied before the call, so the destroyed handler that follows finds nothing left to
        // run.
        auto callback = std::exchange(*done, nullptr);
        if (code != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
            callback(std::nullopt);
            return;
        }
        callback(dialog->selectedFiles());
    });
    // Covers a dialog deleted while still open, for instance along with its parent, when finished
    // never comes. The dialog is already being torn down here, so the handler captures only the
    // holder.
    QObject::connect(dialog, &QObject::destroyed, [done]() {
        if (*done)
            std::exchange(*done, nullptr)(std::nullopt);
    });
    // Returns at once, so `request` may be gone when the user chooses; the handlers above must not
    // refer to it.
    dialog->open();
}

// A missing or null list is no error and adds nothing. On refusal, items before the bad one have
// already been appended, so the caller should drop the list.
std::optional<MethodError> readExtensions(const Value& arguments, QStringList& extensions)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]+$"));
    const Value* list = arguments.find(QStringLiteral("extensions"));
    if (!list || list->isNull())
        return std::nullopt;
    auto refuse = [] {
        return MethodError{QStringLiteral("invalid-argument"),
                           QStringLiteral("\"extensions\" must be a list of plain file extensions"), {}};
    };
    if (!list->isList())
        return refuse();
    for (const Value& item : list->toList()) {
        if (!item.isString())
            return refuse();
        QString extension = item.toString();
        // One dot is removed: ".jpg" becomes "jpg", while "..jpg" and "tar.gz" still hold a dot
        // and are refused. The check also keeps spaces, stars and brackets out of the name filter.
        if (extension.startsWith(QLatin1Char('.')))
            extension.remove(0, 1);
        if (!plain.match(extension).hasMatch())
            return refuse();
        extensions << extension;
    }
    return std::nullopt;
}

QString textArgument(const Value& arguments, const char* name)
{
    const Value* value = arguments.find(QString::fromLatin1(name));
    return value && value->isString() ? value->toString() : QString();
}

Value pathListOrNull(const std::optional<QStringList>& chosen)
{
    if (!chosen)
        return {};
    ValueList paths;
    for (const QString& path : *chosen)
        paths.emplace_back(path);
    return Value(std::move(paths));
}

} // namespace kv::plugins
