// Sign-in: the product panel and a card with the e-mail and password form.
#pragma once

#include <QPointer>
#include <QWidget>

namespace kv::auth {

class AuthenticationBloc;
class BusyButton;
class LabeledField;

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
    LabeledField* m_email = nullptr;
    LabeledField* m_password = nullptr;
    BusyButton* m_signIn = nullptr;
};

} // namespace kv::auth
