/*
 * Builds two read-only dialogs, one with an album's details and one with a fresh share link and
 * PIN. Both take an empty frame from album_parts, add the title, stack rows in the panel's column
 * from top to bottom, put the closing buttons last, then open the dialog and return it. Everything
 * shown is read from the arguments while building, so a later change to the album does not reach
 * an open dialog. Copying a link or PIN leaves the dialog up, while the PDF and share buttons
 * close it and hand over to the caller's callbacks.
 */
#include "features/digital_album/presentation/widgets/album_info_dialogs.h"

#include "core/theme/app_theme.h"
#include "core/utils/app_functions.h"
#include "core/widgets/snack_bar.h"
#include "features/digital_album/presentation/widgets/album_parts.h"
#include "features/digital_album/presentation/widgets/album_view_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace kv::digital_album {
namespace {

using namespace std::chrono_literals;

QLabel* caption(const QString& text, QWidget* parent)
{
    return album_parts::text(text, 12, QFont::DemiBold, core::AppColors::primaryText, parent);
}

// The text can be selected with the mouse, so even rows without a copy button can be copied by
// hand. The object name identifies the label from outside and is also the stem of the copy
// button's name in addCopyRow.
QLabel* value(const QString& text, const QString& objectName, QWidget* parent)
{
    QLabel* label = album_parts::text(text, 12, QFont::Normal, core::AppColors::secondaryText, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A caption, the value and a copy button that puts the value on the clipboard.
void addCopyRow(core::DialogOverlay* dialog, const QString& title, const QString& text, const QString& copied,
                const QString& objectName)
{
    dialog->panelLayout()->addWidget(caption(title, dialog->panel()));
    auto* row = new QHBoxLayout();
    // The stretch of 1 gives the value all the width the button leaves, so a long link wraps there
    // instead of pushing the button out of the row.
    row->addWidget(value(text, objectName, dialog->panel()), 1);
    QPushButton* copy = album_parts::plainButton(QStringLiteral("Copy"), dialog->panel());
    // The name is derived from the value's: "shareUrl" gives "shareUrlCopy". Renaming the value
    // therefore renames its button too.
    copy->setObjectName(objectName + QStringLiteral("Copy"));
    row->addWidget(copy);
    dialog->panelLayout()->addLayout(row);
    // The strings are captured by copy because the click comes long after this function has
    // returned. With the dialog as context object, the connection ends when the dialog is
    // destroyed, so the captured pointer is not used after that.
    QObject::connect(copy, &QPushButton::clicked, dialog, [dialog, text, copied] {
        core::AppFunctions::copyToClipboard(text);
        core::showSuccessSnackBar(dialog, copied, 2s);
    });
}

} // namespace

core::DialogOverlay* showAlbumDetails(QWidget* anchor, const DigitalAlbumEntity& album, std::function<void()> onCopyPdf,
                                      std::function<void()> onShare)
{
    core::DialogOverlay* dialog = album_parts::dialogFrame(anchor, true, QStringLiteral("albumDetailsDialog"), 480);
    album_parts::addTitle(dialog, album.name, core::Glyph::Book, core::AppColors::accent);
    QWidget* panel = dialog->panel();
    QVBoxLayout* column = dialog->panelLayout();
    // Both a missing and an empty description skip the caption as well, so no heading stands over
    // a blank line. Page count and status below have no such condition and are shown for any
    // album.
    if (album.description && !album.description->isEmpty()) {
        column->addWidget(caption(QStringLiteral("Description:"), panel));
        column->addWidget(value(*album.description, QStringLiteral("detailsDescription"), panel));
    }
    column->addWidget(value(QStringLiteral("Pages: %1").arg(album.pageList().size()), QStringLiteral("detailsPages"), panel));
    column->addWidget(value(QStringLiteral("Status: ") + statusLabel(album.status), QStringLiteral("detailsStatus"), panel));
    if (album.pdfUrl) {
        column->addWidget(caption(QStringLiteral("PDF URL:"), panel));
        column->addWidget(value(*album.pdfUrl, QStringLiteral("detailsPdfUrl"), panel));
    }
    if (album.shareUrl)
        addCopyRow(dialog, QStringLiteral("Share Link:"), *album.shareUrl, QStringLiteral("Share link copied to clipboard"),
                   QStringLiteral("detailsShareUrl"));
    if (album.sharePin)
        addCopyRow(dialog, QStringLiteral("PIN:"), *album.sharePin, QStringLiteral("PIN copied to clipboard"),
                   QStringLiteral("detailsSharePin"));

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    QPushButton* close = album_parts::plainButton(QStringLiteral("Close"), panel);
    close->setObjectName(QStringLiteral("closeButton"));
    buttons->addWidget(close);
    QObject::connect(close, &QPushButton::clicked, dialog, &QWidget::close);
    // Uses the same condition as the PDF URL row above, so the button appears exactly when the
    // address is listed.
    if (album.pdfUrl) {
        QPushButton* copy = album_parts::filledButton(QStringLiteral("Copy PDF URL"), std::nullopt, core::AppColors::accent, panel);
        copy->setObjectName(QStringLiteral("copyPdfButton"));
        buttons->addWidget(copy);
        // The dialog closes before the callback runs, so the callback must not rely on it still
        // being up. It must hold a target: calling an empty std::function throws. The same goes
        // for onShare below.
        QObject::connect(copy, &QPushButton::clicked, dialog, [dialog, onCopyPdf] {
            dialog->close();
            onCopyPdf();
        });
    }
    // Decided by the status alone, not by the presence of a link. A ready album without a share
    // URL has this button but no link row; an album in another status that carries a URL has the
    // row but no button.
    if (album.status == AlbumStatus::ready || album.status == AlbumStatus::shared) {
        QPushButton* share = album_parts::filledButton(QStringLiteral("Share"), core::Glyph::Share, core::AppColors::accent, panel);
        share->setObjectName(QStringLiteral("shareButton"));
        buttons->addWidget(share);
        QObject::connect(share, &QPushButton::clicked, dialog, [dialog, onShare] {
            dialog->close();
            onShare();
        });
    }
    column->addLayout(buttons);
    dialog->open();
    return dialog;
}

core::DialogOverlay* showShareInfo(QWidget* anchor, const QString& shareUrl, const QString& sharePin)
{
    core::DialogOverlay* dialog = album_parts::dialogFrame(anchor, true, QStringLiteral("shareInfoDialog"), 480);
    album_parts::addTitle(dialog, QStringLiteral("Album Shared"), core::Glyph::Share, core::AppColors::accent);
    dialog->panelLayout()->addWidget(album_parts::text(QStringLiteral("Send the link and the PIN to your client."), 12,
                                                       QFont::Normal, core::AppColors::secondaryText, dialog->panel()));
    // Unlike the details dialog, both rows are added without a condition, so the caller passes a
    // link and a PIN that exist. The object names also lack the "details" prefix, which keeps the
    // rows of the two dialogs apart in a lookup by name.
    addCopyRow(dialog, QStringLiteral("Share Link:"), shareUrl, QStringLiteral("Share link copied to clipboard"),
               QStringLiteral("shareUrl"));
    addCopyRow(dialog, QStringLiteral("PIN:"), sharePin, QStringLiteral("PIN copied to clipboard"), QStringLiteral("sharePin"));
    QPushButton* close = album_parts::filledButton(QStringLiteral("Done"), std::nullopt, core::AppColors::accent, dialog->panel());
    close->setObjectName(QStringLiteral("closeButton"));
    dialog->panelLayout()->addWidget(close, 0, Qt::AlignRight);
    QObject::connect(close, &QPushButton::clicked, dialog, &QWidget::close);
    dialog->open();
    return dialog;
}

} // namespace kv::digital_album
