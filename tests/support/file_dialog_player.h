// Plays the user at a platform file or folder picker: once its dialog shows, acts on it.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace kv::test {

inline void whenFileDialogShows(std::function<void(QFileDialog*)> act)
{
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog && dialog->isVisible()) {
                timer->deleteLater();
                timer->stop();
                act(dialog);
                return;
            }
        }
    });
    timer->start(10);
}

// Types into the dialog's file name field, as a user choosing files would.
inline void typeIntoFileDialog(QFileDialog* dialog, const QString& text)
{
    auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (!field) {
        ADD_FAILURE() << "the dialog has no file name field";
        dialog->reject();
        return;
    }
    field->setText(text);
}

// Chooses `folder` in a folder picker (the file dialog's own accept checks the choice).
inline void chooseFolder(QFileDialog* dialog, const QString& folder)
{
    typeIntoFileDialog(dialog, folder);
    static_cast<QDialog*>(dialog)->accept();
}

} // namespace kv::test
