// A modal dialog drawn inside the window: a dimming barrier over the whole window and a centred
// panel. A dismissible one closes on a click on the barrier or on Escape.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace kv::core {

class DialogOverlay : public QWidget {
    Q_OBJECT
public:
    // Covers the window of `anchor`. Deletes itself when closed.
    DialogOverlay(QWidget* anchor, bool dismissible);

    // The panel that holds the dialog's content.
    QFrame* panel() const { return m_panel; }
    QVBoxLayout* panelLayout() const { return m_panelLayout; }
    bool isDismissible() const { return m_dismissible; }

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

    QFrame* m_panel;
    QVBoxLayout* m_panelLayout;
    bool m_dismissible;
};

} // namespace kv::core
