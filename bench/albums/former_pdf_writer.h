// The album PDF as the app used to draw it, with QPdfWriter: it decodes each page JPEG and
// encodes it again at its own quality, embeds a substitute for Helvetica and rounds page sizes
// to whole points. Kept only as the album PDF benchmark's reference.
#pragma once

#include "core/services/pdf_generation_service.h"

namespace kv::bench {

QByteArray buildFormerAlbumPdf(const core::AlbumPdfContent& album, const QHash<QString, core::PdfPageImage>& images,
                               const QDateTime& generatedAt);

} // namespace kv::bench
