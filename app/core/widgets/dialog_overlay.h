// A modal dialog drawn inside the window: a dimming barrier over the whole window and a centred
// panel. A dismissible one closes on a click on the barrier or on Escape.
//
// The panel never grows past the window: when the window is too short for it, its content
// scrolls inside it. A last row of only buttons is pinned below the scrolling part when the
// dialog opens, so the buttons stay whole and in reach at any window height.
#pragma once

#include "core/widgets/panel_shadow.h"

#include <QFrame>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace kv::core {

class DialogOverlay : public QWidget {
    Q_OBJECT
public:
    // Covers the window of `anchor`. Deletes itself when closed.
    DialogOverlay(QWidget* anchor, bool dismissible);

    // The panel that holds the dialog's content.
    QFrame* panel() const { return m_panel; }
    // The layout of the dialog's content, inside the panel's scrolling part.
    QVBoxLayout* panelLayout() const { return m_panelLayout; }
    QScrollArea* contentScroll() const { return m_scroll; }
    bool isDismissible() const { return m_dismissible; }
    // The barrier: black at `dimAlpha` (0-255) over the window, blurred by `blurRadius` when
    // above 0. Set before open().
    void setBackdrop(int dimAlpha, qreal blurRadius);
    int dimAlpha() const { return m_dimAlpha; }
    qreal blurRadius() const { return m_blurRadius; }

    // Shows the overlay above everything else in the window.
    void open();

Q_SIGNALS:
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitToWindow();
    void takeBlurredBackdrop();
    void pinButtonRow();

    QFrame* m_panel;
    QScrollArea* m_scroll;
    QVBoxLayout* m_panelLayout;
    QVBoxLayout* m_buttonRow;
    bool m_buttonRowPinned = false;
    bool m_dismissible;
    int m_dimAlpha = 138;
    qreal m_blurRadius = 0;
    QPixmap m_blurred;
    PanelShadow m_shadow;
};

} // namespace kv::core
