// The modal progress dialog of a hand-over: a ring filled to current / total, the status, the
// count of files, for albums the totals line, and the successes and failures so far. It cannot
// be dismissed; the distribution's has a Close button once its run has ended.
#pragma once

#include "core/utils/run_progress.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace kv::core {
class DialogOverlay;
}

namespace kv::photo_selection::handover {

class ProgressRing;

class HandOverProgressDialog : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Distribution, Album };

    // Shows `start` over the window of `anchor`.
    static HandOverProgressDialog* open(QWidget* anchor, Kind kind, const core::RunProgress& start);

    void showProgress(const core::RunProgress& progress);

    // Closes the dialog (once; later calls do nothing).
    void closeDialog();

    QString statusText() const;
    QString progressLine() const;
    // "" when hidden.
    QString totalsLine() const;
    // "3 success", "1 failed", "3 success · 1 failed" or "" when hidden.
    QString outcomeLine() const;
    QString ringText() const;
    QPushButton* closeButton() const { return m_close; }
    core::DialogOverlay* overlay() const;

Q_SIGNALS:
    // The Close button was pressed.
    void closeRequested();

private:
    HandOverProgressDialog(Kind kind, QWidget* parent);

    Kind m_kind;
    ProgressRing* m_ring = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_totals = nullptr;
    QWidget* m_outcome = nullptr;
    QLabel* m_successIcon = nullptr;
    QLabel* m_success = nullptr;
    QLabel* m_failIcon = nullptr;
    QLabel* m_fail = nullptr;
    QPushButton* m_close = nullptr;
    QPointer<core::DialogOverlay> m_overlay;
    bool m_closed = false;
};

} // namespace kv::photo_selection::handover
