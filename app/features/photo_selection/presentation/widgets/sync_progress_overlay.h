// Covers a panel's grid area while an operation runs: black at 80 %, and a card with what runs,
// the overall progress, the time remaining, the counters and the file being handled.
#pragma once

#include "features/photo_selection/presentation/bloc/photo_selection_state.h"

#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;

namespace kv::photo_selection {

class SyncProgressOverlay : public QWidget {
    Q_OBJECT
public:
    explicit SyncProgressOverlay(QWidget* area);

    void showProgress(const PhotoSelectionData& data);
    QString labelText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitCard();

    QFrame* m_card;
    QLabel* m_label;
    QLabel* m_percent;
    QProgressBar* m_bar;
    QLabel* m_remaining;
    QLabel* m_counters;
    QLabel* m_current;
};

} // namespace kv::photo_selection
