// Sign-up in two steps: basic information, then the user's profile. Sends one signUpExtended.
#pragma once

#include "core/bloc/request_lock.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPropertyAnimation;
class QPushButton;

namespace kv::core {
class BusyButton;
class LabeledChoice;
class LabeledField;
}

namespace kv::auth {

class AuthenticationBloc;

// Both pages stay alive together and m_step alone tells which is current. The child widgets belong
// to Qt's parent tree; the raw pointers here do not own them.
class MultiStepSignupForm : public QWidget {
    Q_OBJECT
public:
    static inline const QStringList kUserTypes{QStringLiteral("Studio"), QStringLiteral("Photographer"),
                                               QStringLiteral("Editor"), QStringLiteral("Other")};
    static inline const QStringList kReferralSources{QStringLiteral("Google Search"), QStringLiteral("Social Media"),
                                                     QStringLiteral("Friend/Colleague"),
                                                     QStringLiteral("Advertisement"), QStringLiteral("Other")};
    // Length of the slide between steps, in milliseconds.
    static constexpr int kSlideMs = 300;

    explicit MultiStepSignupForm(AuthenticationBloc& bloc, QWidget* parent = nullptr);

    // Gives the new step as soon as a change begins, not when the slide ends.
    int stepIndex() const { return m_step; }

    // Stays on the first step if a field fails its check.
    void nextStep();
    void previousStep();
    void submitSignup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildStepOne();
    QWidget* buildStepTwo();
    void showStep(int step, bool animate);
    void layoutPages();

    // Either 0 or 1; it also serves as the factor for the strip's offset.
    int m_step = 0;

    QWidget* m_secondSegment;
    QLabel* m_stepLabel;
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_pageArea;
    QWidget* m_strip;
    QWidget* m_pages[2];
    QPropertyAnimation* m_slide;
    QPushButton* m_previous;
    core::BusyButton* m_main;

    core::LabeledField* m_displayName;
    core::LabeledField* m_email;
    core::LabeledField* m_mobile;
    core::LabeledField* m_password;
    core::LabeledChoice* m_userType;
    core::LabeledField* m_studioName;
    core::LabeledField* m_website;
    core::LabeledChoice* m_referral;
    // As a member it is destroyed before the QWidget base deletes the child widgets, so the
    // buttons its callback uses outlive it.
    std::unique_ptr<core::RequestLock<AuthenticationBloc>> m_signUpLock;
};

} // namespace kv::auth
