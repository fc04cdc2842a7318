// One on/off setting: title and description with the switch at the end.
#pragma once

#include <QWidget>

class QCheckBox;

namespace kv::settings {

class SettingSwitchRow : public QWidget {
    Q_OBJECT

public:
    SettingSwitchRow(const QString& title, const QString& description, QWidget* parent = nullptr);

    // Shows a state without reporting it as a change.
    void setShownValue(bool on);
    QCheckBox* toggle() const { return m_switch; }

Q_SIGNALS:
    void valueChosen(bool on);

private:
    QCheckBox* m_switch = nullptr;
};

} // namespace kv::settings
