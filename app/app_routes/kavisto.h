// The root view: the shared state containers, the dark theme, and the routed pages inside the
// connectivity listener and the toast overlay.
#pragma once

#include <QWidget>

namespace kv::core {

class ProviderScope;
class ToastOverlay;

class Kavisto : public QWidget {
    Q_OBJECT
public:
    explicit Kavisto(QWidget* parent = nullptr);
    ~Kavisto() override;

    ProviderScope* providers() const { return m_providers; }
    ToastOverlay* toastOverlay() const { return m_toasts; }

private:
    ProviderScope* m_providers;
    ToastOverlay* m_toasts;
};

} // namespace kv::core
