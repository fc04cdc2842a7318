#include "features/authentication/presentation/widgets/auth_widgets.h"

#include "core/platform/url_launcher.h"
#include "core/theme/app_theme.h"
#include "core/widgets/normal_text.h"

#include <kavisto/deployment_settings.h>

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace kv::auth {

namespace {

using core::AppColors::accent;
using core::AppColors::error;
using core::AppColors::mutedText;
using core::AppColors::panel;
using core::AppColors::primaryText;
using core::AppColors::secondaryText;

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 500;").arg(primaryText.name()));
    return label;
}

QLabel* errorLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("fieldError"));
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(error.name()));
    label->setWordWrap(true);
    label->hide();
    return label;
}

void showError(QLabel* label, const std::optional<QString>& message)
{
    label->setText(message.value_or(QString()));
    label->setVisible(message.has_value());
}

// Opens the privacy policy; a failure is only logged.
QCoro::Task<void> openPrivacyPolicy()
{
    const QString url = QString::fromUtf8(kv::deployment::privacyPolicyUrl.data(),
                                          qsizetype(kv::deployment::privacyPolicyUrl.size()));
    try {
        auto launching = app::UrlLauncher::launch(url);
        const bool opened = co_await launching;
        if (!opened)
            qWarning().noquote() << QStringLiteral("failed to open privacy policy : the desktop did not take ") + url;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("failed to open privacy policy : ") + QString::fromUtf8(e.what());
    }
}

class ClickableLabel : public QLabel {
public:
    ClickableLabel(const QString& text, std::function<void()> onClick, QWidget* parent)
        : QLabel(text, parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_onClick();
        QLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

namespace {

// The icon loader of Qt skips the theme's "<name>.symbolic.png" files and falls back to the
// full-colour legacy picture, which recolours into a blob; the symbolic files are read directly.
QPixmap symbolicPixmap(const QString& name, int size)
{
    QStringList themes{QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("Adwaita")};
    themes.removeAll(QString());
    themes.removeDuplicates();
    const QString fileName = name + QStringLiteral(".symbolic.png");
    QString best;
    int bestSize = 0;
    QStringList bases = QIcon::themeSearchPaths();
    bases += QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                       QStandardPaths::LocateDirectory);
    bases.removeDuplicates();
    for (const QString& base : bases) {
        for (const QString& theme : themes) {
            const QDir themeDir(base + QLatin1Char('/') + theme);
            for (const QString& sizeDir : themeDir.entryList({QStringLiteral("*x*")}, QDir::Dirs)) {
                const int dirSize = sizeDir.section(QLatin1Char('x'), 0, 0).toInt();
                // The smallest picture at least as large as asked for, else the largest one.
                const bool better = bestSize == 0 || (bestSize < size ? dirSize > bestSize : dirSize >= size && dirSize < bestSize);
                if (!better)
                    continue;
                QDirIterator files(themeDir.filePath(sizeDir), {fileName}, QDir::Files, QDirIterator::Subdirectories);
                if (files.hasNext()) {
                    best = files.next();
                    bestSize = dirSize;
                }
            }
        }
    }
    QPixmap pixmap(best);
    if (pixmap.isNull() || pixmap.width() == size)
        return pixmap;
    return pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QIcon themedIcon(const QString& name, const QColor& color, int size)
{
    QPixmap pixmap = symbolicPixmap(name, size);
    if (pixmap.isNull())
        return {};
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    return QIcon(pixmap);
}

LabeledField::LabeledField(const QString& label, const QString& hint, const QString& icon, Kind kind, QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_error(errorLabel(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(fieldLabel(label, this));
    m_edit->setPlaceholderText(hint);
    m_edit->setMinimumHeight(44);
    m_edit->addAction(themedIcon(icon, mutedText), QLineEdit::LeadingPosition);
    switch (kind) {
    case Kind::Email:
        m_edit->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        break;
    case Kind::Phone:
        m_edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        break;
    case Kind::Url:
        m_edit->setInputMethodHints(Qt::ImhUrlCharactersOnly);
        break;
    case Kind::Password:
        m_edit->setEchoMode(QLineEdit::Password);
        m_eye = m_edit->addAction(themedIcon(QStringLiteral("view-reveal-symbolic"), mutedText), QLineEdit::TrailingPosition);
        m_eye->setObjectName(QStringLiteral("passwordEye"));
        connect(m_eye, &QAction::triggered, this, &LabeledField::toggleHidden);
        break;
    case Kind::Text:
        break;
    }
    column->addWidget(m_edit);
    column->addWidget(m_error);
}

void LabeledField::setError(const std::optional<QString>& message)
{
    showError(m_error, message);
}

QString LabeledField::errorText() const
{
    return m_error->isVisibleTo(const_cast<LabeledField*>(this)) ? m_error->text() : QString();
}

void LabeledField::toggleHidden()
{
    const bool hide = !isTextHidden();
    m_edit->setEchoMode(hide ? QLineEdit::Password : QLineEdit::Normal);
    // An open eye while hidden, a struck-out one while shown.
    if (m_eye)
        m_eye->setIcon(themedIcon(hide ? QStringLiteral("view-reveal-symbolic") : QStringLiteral("view-conceal-symbolic"), mutedText));
}

LabeledChoice::LabeledChoice(const QString& label, const QString& hint, const QString& icon,
                             const QStringList& choices, QWidget* parent)
    : QWidget(parent), m_combo(new QComboBox(this)), m_error(errorLabel(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(fieldLabel(label, this));
    m_combo->setMinimumHeight(44);
    m_combo->setPlaceholderText(hint);
    for (const QString& c : choices)
        m_combo->addItem(themedIcon(icon, mutedText), c);
    m_combo->setCurrentIndex(-1);
    column->addWidget(m_combo);
    column->addWidget(m_error);
}

QString LabeledChoice::choice() const
{
    return m_combo->currentIndex() < 0 ? QString() : m_combo->currentText();
}

void LabeledChoice::choose(const QString& choice)
{
    m_combo->setCurrentIndex(m_combo->findText(choice));
}

void LabeledChoice::setError(const std::optional<QString>& message)
{
    showError(m_error, message);
}

QString LabeledChoice::errorText() const
{
    return m_error->isVisibleTo(const_cast<LabeledChoice*>(this)) ? m_error->text() : QString();
}

BusyButton::BusyButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent), m_label(text), m_spin(new QTimer(this))
{
    setMinimumHeight(48);
    setCursor(Qt::PointingHandCursor);
    m_spin->setInterval(30);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 12) % 360;
        update();
    });
}

void BusyButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    setText(busy ? QString() : m_label);
    if (busy)
        m_spin->start();
    else
        m_spin->stop();
    update();
}

void BusyButton::setLabel(const QString& label)
{
    m_label = label;
    if (!m_busy)
        setText(label);
}

void BusyButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (!m_busy)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF ring(width() / 2.0 - 10, height() / 2.0 - 10, 20, 20);
    painter.drawArc(ring, -m_angle * 16, 270 * 16);
}

QWidget* buildProductPanel(const QString& taglineFirst, const QString& taglineSecond,
                           const std::vector<FeatureRow>& features, QWidget* parent)
{
    auto* panelWidget = new QWidget(parent);
    auto* column = new QVBoxLayout(panelWidget);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(16);

    auto* tile = new QLabel(panelWidget);
    tile->setFixedSize(80, 80);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(themedIcon(QStringLiteral("camera-photo-symbolic"), Qt::white, 40).pixmap(40, 40));
    tile->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 #16A085);"
                                       " border-radius: 20px;")
                            .arg(accent.name()));
    column->addWidget(tile);

    auto* name = new core::NormalText(QStringLiteral("Kavisto"), 40, QFont::Bold, panelWidget);
    column->addWidget(name);
    auto* tagline = new core::NormalText(taglineFirst + QLatin1Char('\n') + taglineSecond, 20, QFont::Normal, panelWidget);
    tagline->setColor(secondaryText);
    column->addWidget(tagline);
    column->addSpacing(24);

    for (const FeatureRow& feature : features) {
        auto* row = new QHBoxLayout;
        row->setSpacing(16);
        auto* icon = new QLabel(panelWidget);
        icon->setFixedSize(48, 48);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(themedIcon(feature.icon, accent, 24).pixmap(24, 24));
        icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(panel.name()));
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(new core::NormalText(feature.title, 16, QFont::DemiBold, panelWidget));
        auto* line = new core::NormalText(feature.line, 14, QFont::Normal, panelWidget);
        line->setColor(mutedText);
        texts->addWidget(line);
        row->addLayout(texts, 1);
        column->addLayout(row);
    }
    column->addStretch(1);
    return panelWidget;
}

QWidget* buildAuthPageBody(QWidget* productPanel, QWidget* card, QWidget* page)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(24, 24, 24, 24);
    auto* body = new QWidget(content);
    body->setMaximumWidth(1200);
    auto* halves = new QHBoxLayout(body);
    halves->setSpacing(48);
    productPanel->setParent(body);
    card->setParent(body);
    card->setObjectName(QStringLiteral("authCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("QWidget#authCard { background: %1; border-radius: 16px; }").arg(panel.name()));
    halves->addWidget(productPanel, 1);
    halves->addWidget(card, 1);
    centring->addStretch(0);
    centring->addWidget(body, 1);
    centring->addStretch(0);
    scroll->setWidget(content);
    return content;
}

QWidget* buildPrivacyLine(const QString& text, QWidget* parent)
{
    auto* label = new ClickableLabel(text, [] { openPrivacyPolicy(); }, parent);
    label->setObjectName(QStringLiteral("privacyLine"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(mutedText.name()));
    return label;
}

QWidget* buildSwitchLine(const QString& prompt, const QString& link, std::function<void()> onClick, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    auto* text = new QLabel(prompt, line);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryText.name()));
    row->addWidget(text);
    auto* button = new QPushButton(link, line);
    button->setObjectName(QStringLiteral("switchLink"));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; padding: 0; }")
                              .arg(accent.name()));
    QObject::connect(button, &QPushButton::clicked, line, [onClick = std::move(onClick)] { onClick(); });
    row->addWidget(button);
    row->addStretch(1);
    return line;
}

} // namespace kv::auth
