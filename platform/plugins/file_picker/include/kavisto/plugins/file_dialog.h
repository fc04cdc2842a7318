// A file dialog that does not block the event loop, shared by the picker plug-ins.
#pragma once

#include "kavisto/channels/method_codec.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace kv::plugins {

struct FileDialogRequest {
    enum class Mode { openFile, openFiles, directory, save };
    Mode mode = Mode::openFiles;
    QString title;
    QStringList extensions; // without the dot; empty: every file
    QString initialDirectory;
    QString suggestedName;
};

using FileDialogDone = std::function<void(std::optional<QStringList> chosen)>;

// Shows the dialog over the parent; onDone runs exactly once: the absolute paths chosen, or
// nullopt when the user cancelled or the dialog went away.
void showFileDialog(QWidget* parent, const FileDialogRequest& request, FileDialogDone onDone);

// Reads "extensions" of a call: texts of letters and digits, a leading dot allowed.
std::optional<MethodError> readExtensions(const Value& arguments, QStringList& extensions);

// A text argument of a call; "" when it is missing or not text.
QString textArgument(const Value& arguments, const char* name);

// The chosen paths as a list, or null when nothing was chosen.
Value pathListOrNull(const std::optional<QStringList>& chosen);

} // namespace kv::plugins
