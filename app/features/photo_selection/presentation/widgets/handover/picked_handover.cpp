/*
 * Connects the two hand-over buttons of a panel to their dialogs and, once the user confirms, to
 * the runs. install() creates the object, adds the buttons to the row and links each click to the
 * matching show method. That method opens a dialog and waits for its signal, then bundles panel,
 * dialog, bloc, picks, sleep and progress hook into a request for the run's function. Both paths
 * share m_sleep and progressHook(), so progress of either kind leaves through the one progressed
 * signal.
 */
#include "features/photo_selection/presentation/widgets/handover/picked_handover.h"

#include "core/bloc/bloc_provider.h"
#include "core/widgets/painted_icons.h"
#include "features/distribution/presentation/bloc/distribution_hand_over_run.h"
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"
#include "features/photo_selection/presentation/widgets/handover/album_handover.h"
#include "features/photo_selection/presentation/widgets/handover/album_handover_dialog.h"
#include "features/photo_selection/presentation/widgets/handover/distribution_handover.h"
#include "features/photo_selection/presentation/widgets/panel_parts.h"
#include "features/photo_selection/presentation/widgets/handover/distribution_handover_dialog.h"
#include "features/photo_selection/presentation/widgets/handover/picked_paths.h"

#include <QBoxLayout>
#include <QPushButton>

namespace kv::photo_selection::handover {
namespace {

// The look of the panel's other actions, so the row reads as one.
QPushButton* actionButton(const QString& text, core::Glyph glyph, const QString& style, QWidget* parent)
{
    // Both buttons are made here, which gives them the same minimum height.
    QPushButton* button = panel_parts::smallButton(text, glyph, style, parent);
    button->setMinimumHeight(34);
    return button;
}

// Asks the bloc anew on each call, so the result is the state at that moment; the show methods
// depend on this to get current picks.
PhotoSelectionState pickedState(const QWidget* panel)
{
    return core::BlocProvider::of<PhotoSelectionBloc>(panel).state();
}

} // namespace

// As a child of the panel the object is deleted along with it, so m_panel can be a plain pointer.
PickedHandOver::PickedHandOver(QWidget* panel) : QObject(panel), m_panel(panel)
{
    setObjectName(QStringLiteral("pickedHandOver"));
}

PickedHandOver* PickedHandOver::install(QWidget* panel, QBoxLayout* row)
{
    auto* handOver = new PickedHandOver(panel);
    handOver->m_albumButton = actionButton(QStringLiteral("Add to Digital Album"), core::Glyph::Book,
                                           QStringLiteral("primary"), panel);
    handOver->m_albumButton->setObjectName(QStringLiteral("addToAlbumButton"));
    handOver->m_distributionButton = actionButton(QStringLiteral("Add to Distribution"), core::Glyph::Share,
                                                  QStringLiteral("warning"), panel);
    handOver->m_distributionButton->setObjectName(QStringLiteral("addToDistributionButton"));
    // Equal stretch factors make the two buttons share the row's width.
    row->addWidget(handOver->m_albumButton, 1);
    row->addWidget(handOver->m_distributionButton, 1);
    // Naming handOver as the context ends the connection when it is deleted, so the captured
    // pointer is not used after that.
    connect(handOver->m_albumButton, &QPushButton::clicked, handOver, [handOver] { handOver->showAlbumDialog(); });
    connect(handOver->m_distributionButton, &QPushButton::clicked, handOver,
            [handOver] { handOver->showDistributionDialog(); });
    return handOver;
}

AlbumHandOverDialog* PickedHandOver::showAlbumDialog()
{
    // Just the project id is used from this reading; the paths are collected again when an album
    // is chosen.
    const PickedFiles picked = pickedFilesOf(pickedState(m_panel));
    AlbumHandOverDialog* dialog = AlbumHandOverDialog::open(m_panel, picked.projectId);
    // The dialog is the sender, so the captured pointer is valid while its own signal is being
    // handled.
    connect(dialog, &AlbumHandOverDialog::albumChosen, this, [this, dialog](const digital_album::DigitalAlbumEntity& album) {
        // The picks as they stand at the tap, not when the dialog opened.
        handOverToAlbum(AlbumHandOverRequest{
            .panel = m_panel,
            .dialog = dialog,
            .bloc = dialog->bloc(),
            .album = album,
            .picked = pickedFilesOf(pickedState(m_panel)),
            .sleep = m_sleep,
            .onProgress = progressHook(),
        });
    });
    return dialog;
}

DistributionHandOverDialog* PickedHandOver::showDistributionDialog()
{
    DistributionHandOverDialog* dialog = DistributionHandOverDialog::open(m_panel);
    // Builds the request at the press, so the paths and the project id are those of that moment.
    // Unlike the album's, this bloc is looked up from the panel and not taken from the dialog.
    connect(dialog, &DistributionHandOverDialog::uploadRequested, this, [this, dialog] {
        handOverToDistribution(DistributionHandOverRequest{
            .panel = m_panel,
            .dialog = dialog,
            .bloc = distribution::DistributionHandOverRun::providedTo(m_panel),
            .picked = pickedFilesOf(pickedState(m_panel)),
            .sleep = m_sleep,
            .onProgress = progressHook(),
        });
    });
    return dialog;
}

std::function<void(const core::RunProgress&)> PickedHandOver::progressHook()
{
    // The run holds this function by itself and may call it after this object is gone. The
    // QPointer is null by then and the step is dropped, where a captured this would dangle.
    return [self = QPointer<PickedHandOver>(this)](const core::RunProgress& progress) {
        if (self)
            Q_EMIT self->progressed(progress);
    };
}

} // namespace kv::photo_selection::handover
