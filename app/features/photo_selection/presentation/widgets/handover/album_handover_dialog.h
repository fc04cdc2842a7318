// "Add to Digital Album": the project's albums, from a container of the dialog's own that the
// dialog closes with itself. A tap on an album that takes pages asks for a hand-over to it.
#pragma once

#include "features/digital_album/domain/entities/digital_album_entity.h"
#include "features/digital_album/presentation/bloc/digital_album_state.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QListView;
class QStackedWidget;
class QStandardItemModel;

namespace kv::core {
class DialogOverlay;
}
namespace kv::digital_album {
class DigitalAlbumBloc;
}

namespace kv::photo_selection::handover {

class AlbumHandOverDialog : public QWidget {
    Q_OBJECT
public:
    // Opens over the window of `anchor` and starts loading the albums of `projectId`.
    static AlbumHandOverDialog* open(QWidget* anchor, const QString& projectId);

    // The dialog's own container.
    std::shared_ptr<digital_album::DigitalAlbumBloc> bloc() const;
    core::DialogOverlay* overlay() const;
    void closeDialog();

    // While a hand-over runs, taps on albums are ignored.
    void setBusy(bool busy) { m_busy = busy; }

    // "loading", "failed", "empty" or "list".
    QString shownView() const;
    QString failureMessage() const;
    QListView* albumList() const { return m_list; }
    QStringList albumNames() const;
    // The row's tool tip: why the album takes no pages, "" when it does.
    QString rowToolTip(int row) const;
    bool isRowEnabled(int row) const;

Q_SIGNALS:
    void albumChosen(const digital_album::DigitalAlbumEntity& album);

private:
    explicit AlbumHandOverDialog(QWidget* parent);
    QWidget* buildHeader();
    QWidget* buildLoadingView();
    QWidget* buildFailureView();
    QWidget* buildEmptyView();
    QWidget* buildListView();
    void render(const digital_album::DigitalAlbumState& state);
    void showAlbums(const digital_album::AlbumEntities& albums);

    QPointer<core::DialogOverlay> m_overlay;
    QStackedWidget* m_body = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_failure = nullptr;
    QLabel* m_failureMessage = nullptr;
    QWidget* m_empty = nullptr;
    QListView* m_list = nullptr;
    QStandardItemModel* m_model = nullptr;
    digital_album::AlbumEntities m_albums;
    bool m_busy = false;
};

} // namespace kv::photo_selection::handover
