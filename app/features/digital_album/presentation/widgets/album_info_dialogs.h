// The album's details, and the share link with its PIN after a share. The link and the PIN
// are shown and copied, never logged.
#pragma once

#include "core/widgets/dialog_overlay.h"
#include "features/digital_album/domain/entities/digital_album_entity.h"

#include <functional>

namespace kv::digital_album {

// Title: the album's name; lines: description, pages, status, PDF URL, share link and PIN, each
// when there is one. Buttons: Close, "Copy PDF URL" with a PDF, "Share" when ready or shared.
// `onCopyPdf` and `onShare` run after the dialog closed.
core::DialogOverlay* showAlbumDetails(QWidget* anchor, const DigitalAlbumEntity& album, std::function<void()> onCopyPdf,
                                      std::function<void()> onShare);

// The share link and the PIN with a copy button each.
core::DialogOverlay* showShareInfo(QWidget* anchor, const QString& shareUrl, const QString& sharePin);

} // namespace kv::digital_album
