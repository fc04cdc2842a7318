// A header button with an icon and a label that, while busy, shows a small turning ring and its
// busy label instead, and takes no clicks.
#pragma once

#include <QIcon>
#include <QPushButton>
#include <QTimer>

namespace kv::portfolio {

class BusyActionButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyActionButton(QWidget* parent = nullptr);

    // What it shows while idle and while busy, in the colour `background`.
    void setLook(const QIcon& icon, const QString& label, const QString& busyLabel, const QColor& background);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

private:
    void refresh();

    QIcon m_icon;
    QString m_label;
    QString m_busyLabel;
    bool m_busy = false;
    int m_angle = 0;
    QTimer m_spin;
};

} // namespace kv::portfolio
