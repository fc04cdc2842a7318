// The editor's "Basic Info": the name and description, then the e-mail, phone and website.
// Checks run only when asked (on Save); their messages stay until the next check or clearChecks().
#pragma once

#include "features/portfolio/domain/entities/contact_info.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;

namespace kv::core {
class LabeledField;
}

namespace kv::portfolio {

class BasicInfoForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDescriptionLimit = 500;

    explicit BasicInfoForm(QWidget* parent = nullptr);

    // Fills the fields; none of them is refreshed later.
    void fill(const QString& name, const QString& description, const ContactInfo& contact);

    // True when the name and description are not blank; else their messages show.
    bool check();
    void clearChecks();

    QString name() const;
    QString description() const;
    // E-mail, phone and website trimmed, none when blank.
    std::optional<QString> email() const;
    std::optional<QString> phone() const;
    std::optional<QString> website() const;

    core::LabeledField* nameField() const { return m_name; }
    QPlainTextEdit* descriptionField() const { return m_description; }
    core::LabeledField* emailField() const { return m_email; }
    core::LabeledField* phoneField() const { return m_phone; }
    core::LabeledField* websiteField() const { return m_website; }
    QString nameError() const;
    QString descriptionError() const;

private:
    core::LabeledField* m_name;
    QPlainTextEdit* m_description;
    QLabel* m_descriptionError;
    core::LabeledField* m_email;
    core::LabeledField* m_phone;
    core::LabeledField* m_website;
};

} // namespace kv::portfolio
