// The platform's file and folder pickers, shown over the application window.
#pragma once

#include <QCoroTask>
#include <QStringList>

#include <optional>

namespace kv::app {

class FilePickerClient {
public:
    // Several existing files whose extension (given without the dot, any case) is one of
    // `extensions`; every file when empty. Answers the absolute paths, or an empty list when
    // the user cancelled (the picker cannot confirm an empty choice).
    static QCoro::Task<QStringList> pickFiles(QStringList extensions, QString dialogTitle = {});
    // One existing file of those extensions; none when the user cancelled.
    static QCoro::Task<std::optional<QString>> pickFile(QStringList extensions, QString dialogTitle = {});
    // One folder; none when the user cancelled.
    static QCoro::Task<std::optional<QString>> pickDirectory(QString dialogTitle = {});
};

} // namespace kv::app
