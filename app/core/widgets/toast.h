// Toasts: a bell, one line of text and a close button, stacked at the top right of the window,
// each closing itself after 5 seconds.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>

namespace kv::core {

// Floats over its host widget (not in a layout) and stacks the toasts shown through it.
class ToastOverlay : public QWidget {
    Q_OBJECT
public:
    explicit ToastOverlay(QWidget* host);
    ~ToastOverlay() override;

    void show(const QString& message);
    // The messages on screen, oldest first.
    QStringList messages() const;

    // Where showToast() puts its toasts: the root view's overlay.
    static void setCurrent(ToastOverlay* overlay);
    static ToastOverlay* current();

    static constexpr std::chrono::milliseconds kLifetime{5000};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();

    QWidget* m_column;
};

// Shows a toast in the current overlay; logged only when there is none.
void showToast(const QString& message);

} // namespace kv::core
