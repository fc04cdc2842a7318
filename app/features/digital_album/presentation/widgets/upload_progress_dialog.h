// Shown while pages are being added: a ring and a bar of the percentage, "Processing <p>% of
// <n> files..." and "<x> of <n> files". The user cannot close it; the run's end does.
#pragma once

#include "core/widgets/dialog_overlay.h"

class QLabel;
class QProgressBar;

namespace kv::digital_album {

namespace album_parts {
class ProgressRing;
}

class UploadProgressDialog : public core::DialogOverlay {
    Q_OBJECT
public:
    explicit UploadProgressDialog(QWidget* anchor);
    void showProgress(int percent, int total);
    QString processingText() const;
    QString filesText() const;

private:
    album_parts::ProgressRing* m_ring;
    QLabel* m_processing;
    QProgressBar* m_bar;
    QLabel* m_files;
};

} // namespace kv::digital_album
