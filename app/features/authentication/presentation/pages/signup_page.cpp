/*
 * Assembles the sign-up screen once, in the constructor, and holds no logic of its own afterwards.
 * The product panel and the card are made separately, then buildAuthPageBody sets them side by
 * side on the page. The AuthenticationBloc obtained through BlocProvider is only passed on to
 * MultiStepSignupForm, which checks the entries, sends the request and reports failures.
 */
#include "features/authentication/presentation/pages/signup_page.h"

#include "core/bloc/bloc_provider.h"
#include "core/router/router.h"
#include "core/theme/app_theme.h"
#include "features/authentication/presentation/bloc/authentication_bloc.h"
#include "features/authentication/presentation/widgets/auth_widgets.h"
#include "features/authentication/presentation/widgets/multi_step_signup_form.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kv::auth {

SignupPage::SignupPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("signupPage"));
    auto& bloc = core::BlocProvider::of<AuthenticationBloc>(this);
    QWidget* panel = buildProductPanel(QStringLiteral("Join thousands of photographers"),
                                       QStringLiteral("who trust Kavisto"),
                                       {{QStringLiteral("starred-symbolic"), QStringLiteral("Get Started Fast"),
                                         QStringLiteral("Set up your account in just 2 simple steps")},
                                        {QStringLiteral("system-users-symbolic"), QStringLiteral("Join the Community"),
                                         QStringLiteral("Connect with photographers worldwide")}},
                                       this);

    auto* card = new QWidget(this);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Create Account"), card);
    title->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 700;"));
    column->addWidget(title);
    auto* line = new QLabel(QStringLiteral("Join Kavisto and start managing your photos professionally"), card);
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(core::AppColors::secondaryText.name()));
    column->addWidget(line);
    // The page keeps a plain pointer for form(); the card is the form's parent and so owns it.
    m_form = new MultiStepSignupForm(bloc, card);
    column->addWidget(m_form);
    column->addWidget(buildSwitchLine(QStringLiteral("Already have an account? "), QStringLiteral("Sign In"),
                                      [] { core::AppRouter::go(QStringLiteral("/login")); }, card));
    column->addWidget(buildPrivacyLine(
        QStringLiteral("By creating an account, you agree to our Privacy Policy and Terms of Service"), card));
    // Both widgets begin as children of the page and are reparented here. The call also installs
    // the page's layout, so the page must not have one yet, and it replaces the card's object name
    // and style sheet.
    buildAuthPageBody(panel, card, this);
}

} // namespace kv::auth
