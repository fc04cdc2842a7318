// What the album screen tests share: picture files of a given size on disk, and reading the
// snack bar and the dialogs that a window shows.
#pragma once

#include "core/widgets/dialog_overlay.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace kv::test {

// A JPEG of `size` pixels at `path`, padded with zeros to `bytes` when given (decoders stop at
// the picture's end, so the padding changes only the length).
inline QString writePicture(const QString& path, QSize size, qint64 bytes = -1, const char* format = "JPEG")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 80);
    if (bytes >= 0) {
        EXPECT_LE(data.size(), bytes) << "the picture alone is larger than asked";
        data.append(QByteArray(bytes - data.size(), '\0'));
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return path;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The message of the snack bar on screen in that window, empty without one.
inline QString snackText(const QWidget* window)
{
    QString text;
    for (QWidget* bar : window->findChildren<QWidget*>(QStringLiteral("snackBar"), Qt::FindDirectChildrenOnly)) {
        if (auto* label = bar->findChild<QLabel*>(QStringLiteral("snackBarMessage")))
            text = label->text(); // the newest is the last child
    }
    return text;
}

// The colour of the snack bar on screen ("#e57373"), empty without one.
inline QString snackColour(const QWidget* window)
{
    QString colour;
    for (QWidget* bar : window->findChildren<QWidget*>(QStringLiteral("snackBar"), Qt::FindDirectChildrenOnly)) {
        const QString style = bar->styleSheet();
        const qsizetype at = style.indexOf(QLatin1Char('#'), style.indexOf(QLatin1String("background-color")));
        colour = style.mid(at, 7).toLower();
    }
    return colour;
}

inline void clearSnackBars(QWidget* window)
{
    for (QWidget* bar : window->findChildren<QWidget*>(QStringLiteral("snackBar"), Qt::FindDirectChildrenOnly))
        delete bar;
}

// The open dialog of that object name in the window, or null.
inline core::DialogOverlay* openDialog(const QWidget* window, const QString& name)
{
    for (core::DialogOverlay* dialog : window->findChildren<core::DialogOverlay*>(name)) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

inline QPushButton* buttonIn(const QWidget* widget, const QString& name)
{
    return widget ? widget->findChild<QPushButton*>(name) : nullptr;
}

// The texts of the labels inside a widget, in creation order.
inline QStringList labelTexts(const QWidget* widget)
{
    QStringList texts;
    for (QLabel* label : widget->findChildren<QLabel*>())
        if (!label->text().isEmpty() && !label->isHidden())
            texts << label->text();
    return texts;
}

} // namespace kv::test
