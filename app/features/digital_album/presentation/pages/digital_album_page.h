// The digital-album tab of a project: a header with the project's name and Refresh, the albums
// as a grid of cards (one column below a window width of 768, two from it) with pull-to-refresh,
// and a round button that creates an album. Everything shown comes from the application's album
// container; every change goes to it as an event. Cards are kept by album id and updated in
// place. The page also starts the adding of image pages (see ../bloc/add_pages_run.h) behind a
// progress dialog, and the album actions with their confirmations.
#pragma once

#include "core/utils/temporary_items.h"
#include "core/utils/timeout.h"
#include "features/digital_album/presentation/bloc/digital_album_state.h"
#include "features/home/domain/entities/project_entity.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace kv::digital_album {

class AlbumCard;
class AddPagesRun;
class DigitalAlbumBloc;
class ImagePickerWidget;
class UploadProgressDialog;

namespace album_parts {
class ProgressRing;
}

class DigitalAlbumPage : public QWidget {
    Q_OBJECT
public:
    enum class View { Loading, Failure, Empty, Albums };

    DigitalAlbumPage(const home::ProjectEntity& project, QWidget* parent = nullptr);
    ~DigitalAlbumPage() override;

    // The waits of the page (refresh after a run or a deletion, the pull indicator) on `sleep`
    // instead of real timers.
    void setSleep(core::Sleep sleep) { m_sleep = std::move(sleep); }
    // The upload batch size instead of the performance setting.
    void setUploadBatchSize(std::optional<int> size) { m_batchSize = size; }

    View view() const;
    QString loadingText() const;
    QString failureMessage() const;
    QStringList albumIdsShown() const;
    AlbumCard* cardFor(const QString& albumId) const;
    int columnCount() const { return m_columns; }
    double cellRatio() const;
    QPushButton* refreshButton() const { return m_refresh; }
    QPushButton* createButton() const { return m_fab; }
    bool showsPullIndicator() const;

    int uploadPercent() const { return m_uploadPercent; }
    int uploadTotal() const { return m_uploadTotal; }
    bool isProgressDialogShown() const { return m_progressDialogShown; }

    void handleAlbumAction(const QString& value, const DigitalAlbumEntity& album);
    ImagePickerWidget* showAddPagesDialog(const DigitalAlbumEntity& album);
    // Checks the chosen files and, when they all pass, runs the upload. `copies` (the picker's
    // compressed copies among the files) are kept until the upload has ended.
    void handleImageFiles(const DigitalAlbumEntity& album, const QStringList& files,
                          std::shared_ptr<core::TemporaryItems> copies = {});
    void showCreateAlbumDialog();
    // A drop in an album's strip: the page at `from` dropped at `dropIndex`.
    void reorderPages(const QString& albumId, int from, int dropIndex);
    void confirmRemovePage(const DigitalAlbumEntity& album, int row);
    void openPage(const DigitalAlbumEntity& album, int row);
    void pullToRefresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeader();
    QScrollArea* buildAlbumGrid();
    QWidget* buildLoadingView();
    QWidget* buildEmptyView();
    void render(const DigitalAlbumState& state);
    void react(const DigitalAlbumState& state);
    // `filling`: a later pass that only makes more of the cards of the albums shown.
    void showAlbums(const AlbumEntities& albums, bool filling = false);
    AlbumCard* makeCard(const QString& albumId);
    void arrange();
    // `onlyAdded`: cards were only added after the ones laid out.
    void layOutCards(bool onlyAdded = false);
    void load();
    DigitalAlbumBloc& bloc() const;
    bool narrow() const;
    void generate(const DigitalAlbumEntity& album, bool again);
    void deleteAlbum(const DigitalAlbumEntity& album);
    void share(const DigitalAlbumEntity& album);
    void copyPdfUrl(const DigitalAlbumEntity& album);
    void startRun(const DigitalAlbumEntity& album, const QStringList& files, std::shared_ptr<core::TemporaryItems> copies);
    void endRun(int succeeded, int failed, const std::optional<QString>& error);
    QCoro::Task<void> refreshLater();
    QCoro::Task<void> holdPullIndicator();

    home::ProjectEntity m_project;
    core::Sleep m_sleep;
    std::optional<int> m_batchSize;
    bool m_started = false;
    int m_columns = 2;

    QWidget* m_header = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_projectName = nullptr;
    QPushButton* m_refresh = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_loadingView = nullptr;
    QVBoxLayout* m_loadingColumn = nullptr;
    album_parts::ProgressRing* m_loadingRing = nullptr;
    QLabel* m_loadingText = nullptr;
    QLabel* m_loadingWait = nullptr;
    QWidget* m_failureView = nullptr;
    QLabel* m_failureMessage = nullptr;
    QWidget* m_emptyView = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_grid = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    album_parts::ProgressRing* m_pullIndicator = nullptr;
    QPushButton* m_fab = nullptr;
    QHash<QString, AlbumCard*> m_cards;
    QStringList m_order;
    QStringList m_laidOut;
    int m_laidOutWidth = -1;
    int m_wheelPull = 0;
    QTimer* m_fill = nullptr;
    std::optional<int> m_dragStartY;

    // Outcomes the page waits for before it speaks of success.
    std::optional<QString> m_pendingCreate;
    struct PendingReorder {
        QString albumId;
        bool sawOptimistic = false;
    };
    std::optional<PendingReorder> m_pendingReorder;

    int m_uploadPercent = 0;
    int m_uploadTotal = 0;
    bool m_progressDialogShown = false;
    QPointer<UploadProgressDialog> m_progressDialog;
};

} // namespace kv::digital_album
