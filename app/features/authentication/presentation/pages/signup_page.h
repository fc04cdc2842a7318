// Sign-up: the product panel and a card around the two-step form.
#pragma once

#include <QWidget>

namespace kv::auth {

class MultiStepSignupForm;

class SignupPage : public QWidget {
    Q_OBJECT
public:
    explicit SignupPage(QWidget* parent = nullptr);
    MultiStepSignupForm* form() const { return m_form; }

private:
    MultiStepSignupForm* m_form;
};

} // namespace kv::auth
