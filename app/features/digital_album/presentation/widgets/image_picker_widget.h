// The panel in which the user gathers the images that become new pages of an album: numbered
// previews with remove and "Clear All", a pick area that opens the file picker, and Cancel and
// "Add <n> Images". Picked files of at most 1 MiB are taken as they are; larger ones are shrunk
// one at a time on a worker (see picker_compression.h) behind a dialog that cannot be closed.
// The selection holds at most `maxImages` files.
#pragma once

#include "core/utils/temporary_items.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kv::digital_album {

class CompressionDialog;
class PickerPreviews;
struct PickerCompression;

class ImagePickerWidget : public QWidget {
    Q_OBJECT
public:
    // Answers the chosen paths, empty when the user cancelled; may throw.
    using PickFiles = std::function<QCoro::Task<QStringList>()>;

    static inline const QStringList kImageExtensions{QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("jpeg"),
                                                     QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("webp")};
    static constexpr qint64 kKeepAsPickedBytes = 1024 * 1024;

    ImagePickerWidget(int maxImages, bool allowMultiple, QWidget* parent = nullptr);

    // The platform's file picker unless replaced (tests).
    void setFilePicker(PickFiles pick) { m_pick = std::move(pick); }
    // Where compressed copies go; the system's temporary folder unless replaced.
    void setTemporaryFolder(const QString& folder) { m_temporaryFolder = folder; }

    const QStringList& selectedImages() const { return m_selected; }
    // The folders of the compressed copies in the selection. A copy goes when it leaves the
    // selection, and the rest when the last holder lets go: the panel, or whoever took them
    // to upload the confirmed selection.
    std::shared_ptr<core::TemporaryItems> copies() const { return m_copies; }
    bool isPicking() const { return m_picking; }
    bool isCompressing() const { return m_compressing; }
    QString compressionStatus() const { return m_status; }
    int compressionPercent() const { return m_percent; }
    int compressionTotal() const { return m_total; }

    QString pickAreaText() const;
    QString confirmLabel() const;
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* clearAllButton() const { return m_clearAll; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* pickArea() const { return m_pickArea; }
    QString chipText() const;
    PickerPreviews* previews() const { return m_previews; }

    QCoro::Task<void> pickImages();
    QCoro::Task<void> processSelectedFiles(QStringList files);
    void removeImage(int position);
    void clearSelection();
    void confirmSelection();

Q_SIGNALS:
    void imagesSelected(const QStringList& files);
    void cancelled();
    // Any of the state fields changed (tests and the compression dialog follow it).
    void stateChanged();

private:
    // The picked files sorted: kept as picked, to be compressed first, and refused with why.
    struct PickedFiles {
        QStringList accepted;
        QStringList toCompress;
        QStringList problems;
    };
    static PickedFiles sortPicked(const QStringList& files);
    // Compresses the large files one by one behind the compression dialog; what each gives is
    // accepted or refused into `picked`.
    QCoro::Task<void> compressLarge(QStringList files, PickedFiles& picked);
    void takeCompressed(const QString& file, const PickerCompression& answer, PickedFiles& picked);
    // Adds the accepted files up to the limit and tells the problems.
    void addAccepted(const PickedFiles& picked);
    void refresh();
    void showError(const QString& message);
    // Removes the compressed copies among these entries.
    void discardCopies(const QStringList& entries);

    int m_maxImages;
    bool m_allowMultiple;
    PickFiles m_pick;
    QString m_temporaryFolder;
    QStringList m_selected;
    bool m_picking = false;
    bool m_compressing = false;
    QString m_status;
    int m_percent = 0;
    int m_total = 0;
    QPointer<CompressionDialog> m_dialog;
    std::shared_ptr<core::TemporaryItems> m_copies = std::make_shared<core::TemporaryItems>();

    QPushButton* m_clearAll;
    PickerPreviews* m_previews;
    QPushButton* m_pickArea;
    QLabel* m_pickIcon;
    QLabel* m_pickText;
    QLabel* m_pickFormats;
    QLabel* m_chip;
    QProgressBar* m_pickBar;
    QLabel* m_pickPercent;
    QWidget* m_spinner;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};

} // namespace kv::digital_album
