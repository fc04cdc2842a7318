// The distribution tab of a project: its name and description (stored 1500 ms after the last
// keystroke), publishing and the share link, the upload area, and the photo grid with its
// selection, deletion and preview. A view only: it sends events to the container provided above
// it and shows that container's states.
#pragma once

#include "core/bloc/bloc.h"
#include "core/utils/timeout.h"
#include "features/distribution/presentation/bloc/distribution_bloc.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace kv::distribution {

class PhotoGridWidget;
class PhotoUploadWidget;

class DistributionEditorPage : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kEditPause{1500};

    // `sleep` measures the edit pause and the tiles' long press (real timers when empty).
    explicit DistributionEditorPage(QString projectId, QWidget* parent = nullptr, core::Sleep sleep = {});
    // An edit still waiting for its pause is stored before the page goes.
    ~DistributionEditorPage() override;

    const QString& projectId() const { return m_projectId; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* descriptionField() const { return m_description; }
    PhotoUploadWidget* uploadArea() const { return m_upload; }
    PhotoGridWidget* photoGrid() const { return m_grid; }
    QPushButton* publishButton() const { return m_publish; }
    QLabel* statusBadge() const { return m_statusBadge; }
    QLabel* statusLine() const { return m_statusText; }
    QLabel* uploadCountBadge() const { return m_uploadCount; }
    QLabel* galleryCountBadge() const { return m_galleryCount; }
    QWidget* selectionBar() const { return m_selectionBar; }
    QLabel* selectionCount() const { return m_selectedCount; }
    QPushButton* deleteSelectedButton() const { return m_deleteSelected; }
    QWidget* shareRow() const { return m_shareRow; }
    QLabel* shareUrl() const { return m_shareUrl; }
    QPushButton* updateUrlButton() const { return m_updateUrl; }
    QPushButton* copyButton() const { return m_copy; }
    QLabel* errorMessage() const { return m_errorMessage; }
    QPushButton* retryButton() const { return m_retry; }
    bool showsLoading() const;
    bool showsError() const;
    bool showsLoaded() const;
    bool hasPendingEdit() const { return m_pendingName.has_value() || m_pendingDescription.has_value(); }

private:
    enum class Field { Name, Description };

    QWidget* buildErrorView();
    QWidget* buildLoadedView();
    QWidget* buildInfoCard(QWidget* parent);
    QWidget* buildUploadCard(QWidget* parent);
    QWidget* buildGalleryCard(QWidget* parent);
    QWidget* buildShareRow(QWidget* parent);

    void render(const DistributionState& state);
    void renderLoaded(const distribution_state::DistributionLoaded& loaded);
    // Once per published state: the fields follow a loaded one, an error is told.
    void react(const DistributionState& state);

    void send(DistributionEvent event);
    void edited(Field field, const QString& text);
    QCoro::Task<void> sendAfterPause(Field field);
    void sendEdit(Field field);
    static QCoro::Task<void> storeEdit(std::shared_ptr<DistributionRepository> repository, DistributionEntity changed);
    void copyLink();
    void openPreview(const DistributionPhoto& photo);
    static QCoro::Task<void> download(QPointer<DistributionEditorPage> self, QPointer<QWidget> preview,
                                      DistributionPhoto photo);

    QString m_projectId;
    core::Sleep m_sleep;
    std::shared_ptr<DistributionBloc> m_bloc;
    std::optional<DistributionEntity> m_shown;
    QStringList m_selected;
    std::optional<QString> m_pendingName;
    std::optional<QString> m_pendingDescription;
    core::Generation m_nameEdits;
    core::Generation m_descriptionEdits;

    QStackedLayout* m_views = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_error = nullptr;
    QWidget* m_loaded = nullptr;
    QLabel* m_errorMessage = nullptr;
    QPushButton* m_retry = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_description = nullptr;
    QLabel* m_statusBadge = nullptr;
    QPushButton* m_publish = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    QLabel* m_uploadCount = nullptr;
    PhotoUploadWidget* m_upload = nullptr;
    QWidget* m_selectionBar = nullptr;
    QLabel* m_selectedCount = nullptr;
    QPushButton* m_deleteSelected = nullptr;
    QLabel* m_galleryCount = nullptr;
    PhotoGridWidget* m_grid = nullptr;
    QWidget* m_shareRow = nullptr;
    QLabel* m_shareUrl = nullptr;
    QPushButton* m_updateUrl = nullptr;
    QPushButton* m_copy = nullptr;
};

} // namespace kv::distribution
