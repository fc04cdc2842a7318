// The two hand-overs of the customer-picked panel: its "Add to Digital Album" and "Add to
// Distribution" buttons and the dialogs and runs they start. Lives as the panel's child.
#pragma once

#include "core/utils/run_progress.h"
#include "core/utils/timeout.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace kv::photo_selection::handover {

class AlbumHandOverDialog;
class DistributionHandOverDialog;

class PickedHandOver : public QObject {
    Q_OBJECT
public:
    // Adds the two buttons to `row` of `panel`.
    static PickedHandOver* install(QWidget* panel, QBoxLayout* row);

    // Pauses and time limits of the runs; real timers when empty.
    void setSleep(core::Sleep sleep) { m_sleep = std::move(sleep); }

    QPushButton* albumButton() const { return m_albumButton; }
    QPushButton* distributionButton() const { return m_distributionButton; }

    AlbumHandOverDialog* showAlbumDialog();
    DistributionHandOverDialog* showDistributionDialog();

Q_SIGNALS:
    // A run's progress, once its dialog shows it.
    void progressed(const kv::core::RunProgress& progress);

private:
    explicit PickedHandOver(QWidget* panel);
    std::function<void(const core::RunProgress&)> progressHook();

    QWidget* m_panel;
    QPushButton* m_albumButton = nullptr;
    QPushButton* m_distributionButton = nullptr;
    core::Sleep m_sleep;
};

} // namespace kv::photo_selection::handover
