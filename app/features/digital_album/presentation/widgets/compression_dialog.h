// What the picker shows while it shrinks large images: a ring and a bar of the progress, the
// status line and "<x> of <n> files". It cannot be closed by the user; the picker closes it.
#pragma once

#include "core/widgets/dialog_overlay.h"

class QLabel;
class QProgressBar;

namespace kv::digital_album {

namespace album_parts {
class ProgressRing;
}

class CompressionDialog : public core::DialogOverlay {
    Q_OBJECT
public:
    explicit CompressionDialog(QWidget* anchor);
    void showProgress(const QString& status, int percent, int total);
    QString statusText() const;
    QString filesText() const;

private:
    album_parts::ProgressRing* m_ring;
    QLabel* m_status;
    QProgressBar* m_bar;
    QLabel* m_files;
};

} // namespace kv::digital_album
