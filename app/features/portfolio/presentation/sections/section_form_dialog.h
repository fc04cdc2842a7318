// The add and edit dialogs of the editor's sections: a title, a scrolling form of labelled
// fields with their check messages below, "Cancel" and a confirm button. A click beside the
// dialog closes it like "Cancel". The checks run only when the confirm button is pressed.
#pragma once

#include "core/widgets/dialog_overlay.h"

#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace kv::portfolio {

// A labelled text input of one or more lines.
class FormTextField : public QWidget {
    Q_OBJECT
public:
    FormTextField(const QString& label, const QString& hint, int lines, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setError(const std::optional<QString>& message);
    QString errorText() const;

private:
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_lines = nullptr;
    QLabel* m_error;
};

class SectionFormDialog : public core::DialogOverlay {
    Q_OBJECT
public:
    SectionFormDialog(QWidget* anchor, const QString& title, const QString& confirmText);

    FormTextField* addField(const QString& objectName, const QString& label, const QString& hint, int lines = 1);
    // A labelled control of the dialog's own.
    void addLabelled(const QString& label, QWidget* control);
    void addWidget(QWidget* widget);
    // Two parts side by side.
    void addPair(QWidget* left, QWidget* right);
    QPushButton* confirmButton() const { return m_confirm; }

Q_SIGNALS:
    // The confirm button was pressed; the owner checks the fields and closes the dialog.
    void confirmRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitContent();

    QWidget* m_content;
    QVBoxLayout* m_form;
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};

} // namespace kv::portfolio
