// The photo-selection tab of a project: a header with the document's name, the sync summary,
// Reload and the client's link and PIN, over the raw and picked panels (side by side from a
// window width of 768, stacked below). Each showing loads the project anew.
#pragma once

#include "core/widgets/painted_icons.h"
#include "features/home/domain/entities/project_entity.h"
#include "features/photo_selection/presentation/bloc/photo_selection_state.h"
#include "features/photo_selection/presentation/widgets/sync_overview.h"

#include <QWidget>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace kv::photo_selection {

class CustomerPickedFilesSection;
class FlowLayout;
class RawFilesSection;

class PhotoSelectionPage : public QWidget {
    Q_OBJECT
public:
    PhotoSelectionPage(const home::ProjectEntity& project, QWidget* parent = nullptr);

    bool showsHeader() const;
    bool showsFailure() const;
    bool panelsStacked() const;
    QString failureMessage() const;
    // The summary's labels in order, empty when no summary shows.
    QStringList summaryTexts() const;
    QString documentName() const;
    QPushButton* reloadButton() const { return m_reload; }
    QPushButton* copyLinkButton() const { return m_copyLink; }
    QPushButton* copyPinButton() const { return m_copyPin; }
    QString pinLine() const;
    RawFilesSection* rawSection() const { return m_raw; }
    CustomerPickedFilesSection* pickedSection() const { return m_picked; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    // The header's title with the document's name under it.
    QWidget* buildTitleBlock(QWidget* line);
    // The header's counts of files by sync state.
    QWidget* buildSyncSummary(QWidget* line);
    // Reload and the two share buttons; their box belongs to the header, which moves it.
    QWidget* buildActions(QWidget* line, QWidget* header);
    QWidget* buildFailureView();
    QPushButton* shareButton(core::Glyph glyph, const QString& title, QLabel** line);
    void render(const PhotoSelectionState& state);
    void renderSummary(const PhotoSelectionData& data);
    void arrange();
    void levelPanels();
    void load();
    void copyPin();

    QString m_projectId;
    QStackedLayout* m_pages = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_header = nullptr;
    QVBoxLayout* m_headerRows = nullptr;
    QWidget* m_headerLine = nullptr;
    FlowLayout* m_actions = nullptr;
    QWidget* m_shareBox = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_name = nullptr;
    QWidget* m_summary = nullptr;
    QList<QLabel*> m_summaryLabels;
    QPushButton* m_reload = nullptr;
    QPushButton* m_copyLink = nullptr;
    QPushButton* m_copyPin = nullptr;
    QLabel* m_linkLine = nullptr;
    QLabel* m_pinLine = nullptr;
    QLabel* m_failureMessage = nullptr;
    QBoxLayout* m_panels = nullptr;
    RawFilesSection* m_raw = nullptr;
    CustomerPickedFilesSection* m_picked = nullptr;
    SyncOverviewIndex m_syncIndex;
    QString m_pin;
    bool m_started = false;
    bool m_narrow = false;
};

} // namespace kv::photo_selection
