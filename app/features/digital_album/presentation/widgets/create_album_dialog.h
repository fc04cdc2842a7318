// Asks for a new album's name and description. The name is checked when "Create Album" is
// pressed; then the fields lock, the button reads "Creating...", the request goes out through
// `send` and the dialog closes. Only a click on the cross or "Cancel" closes it otherwise.
#pragma once

#include "core/widgets/dialog_overlay.h"

#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kv::digital_album {

class CreateAlbumDialog : public core::DialogOverlay {
    Q_OBJECT
public:
    // Sends the creation (trimmed name, trimmed description or none); may throw.
    using Send = std::function<void(const QString& name, const std::optional<QString>& description)>;

    CreateAlbumDialog(QWidget* anchor, const QString& projectName, Send send);

    QLineEdit* nameField() const { return m_name; }
    QPlainTextEdit* descriptionField() const { return m_description; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The name's message, empty while none shows.
    QString nameError() const;
    bool isCreating() const { return m_creating; }

    void submit();

private:
    void setCreating(bool creating);

    Send m_send;
    QLineEdit* m_name;
    QLabel* m_nameError;
    QPlainTextEdit* m_description;
    QPushButton* m_close;
    QPushButton* m_cancel;
    QPushButton* m_create;
    bool m_creating = false;
};

} // namespace kv::digital_album
