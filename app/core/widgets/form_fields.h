// Form parts shared by every page: themed icons, labelled inputs and a button that shows progress.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <optional>

class QLabel;

namespace kv::core {

// An icon of the icon theme, recoloured for the dark screens.
QIcon themedIcon(const QString& name, const QColor& color, int size = 18);

// Label above, the input with a hint and a leading icon, and the field test's message below.
class LabeledField : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Text, Email, Phone, Url, Password };

    LabeledField(const QString& label, const QString& hint, const QString& icon, Kind kind,
                 QWidget* parent = nullptr);

    QString text() const { return m_edit->text(); }
    void setText(const QString& text) { m_edit->setText(text); }
    QLineEdit* edit() const { return m_edit; }
    // Shown under the input until the next field test; nothing hides it.
    void setError(const std::optional<QString>& message);
    QString errorText() const;
    // Password fields only: whether the text is hidden (it is at first).
    bool isTextHidden() const { return m_edit->echoMode() == QLineEdit::Password; }
    void toggleHidden();

private:
    QLineEdit* m_edit;
    QLabel* m_error;
    QAction* m_eye = nullptr;
};

// The same frame around a drop-down with a hint shown while nothing is chosen.
class LabeledChoice : public QWidget {
    Q_OBJECT
public:
    LabeledChoice(const QString& label, const QString& hint, const QString& icon, const QStringList& choices,
                  QWidget* parent = nullptr);

    // Empty while nothing is chosen.
    QString choice() const;
    void choose(const QString& choice);
    QComboBox* combo() const { return m_combo; }
    void setError(const std::optional<QString>& message);
    QString errorText() const;

private:
    QComboBox* m_combo;
    QLabel* m_error;
};

// A button that shows a small white progress ring instead of its label while busy.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(const QString& text, QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setLabel(const QString& label);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    bool m_busy = false;
    int m_angle = 0;
    class QTimer* m_spin;
};

} // namespace kv::core
