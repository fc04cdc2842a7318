// Sign-in: the product panel and a card with the e-mail and password form.
#pragma once

#include "core/bloc/request_lock.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace kv::core {
class BusyButton;
class LabeledField;
}

namespace kv::auth {

class AuthenticationBloc;

class LoginPage : public QWidget {
    Q_OBJECT
public:
    explicit LoginPage(QWidget* parent = nullptr);

    // Runs the field tests and sends the trimmed texts when they pass.
    void signIn();
    void showForgotPasswordDialog();

private:
    QWidget* buildCard();

    QPointer<AuthenticationBloc> m_bloc;
    core::LabeledField* m_email = nullptr;
    core::LabeledField* m_password = nullptr;
    core::BusyButton* m_signIn = nullptr;
    std::unique_ptr<core::RequestLock<AuthenticationBloc>> m_signInLock;
};

} // namespace kv::auth
