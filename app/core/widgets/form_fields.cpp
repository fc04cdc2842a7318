/*
 * Builds the labelled inputs, the drop-down and the busy button from plain Qt widgets. Both field
 * classes stack a caption, the control and an error label that starts hidden, and they share the
 * helpers that make and fill that label. Their icons come through themedIcon, which finds a
 * symbolic picture on disk and paints it in one colour. The button keeps its label apart from the
 * text it displays, so a timer-driven ring can take the label's place while busy and the label can
 * come back afterwards.
 */
#include "core/widgets/form_fields.h"

#include "core/theme/app_theme.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QPainter>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace kv::core {

namespace {

using AppColors::error;
using AppColors::mutedText;
using AppColors::primaryText;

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
    // A hidden widget takes no room in the layout, so a field without an error ends at its input.
    label->hide();
    return label;
}

// The optional decides visibility, not the text: an empty message still shows the label, while no
// message clears and hides it.
void showError(QLabel* label, const std::optional<QString>& message)
{
    label->setText(message.value_or(QString()));
    label->setVisible(message.has_value());
}

} // namespace

namespace {

// The icon loader of Qt skips the theme's "<name>.symbolic.png" files and falls back to the
// full-colour legacy picture, which recolours into a blob; the symbolic files are read directly.
QPixmap symbolicPixmap(const QString& name, int size)
{
    QStringList themes{QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("Adwaita")};
    // An unset theme name would make the path below point at the base folder itself.
    themes.removeAll(QString());
    themes.removeDuplicates();
    const QString fileName = name + QStringLiteral(".symbolic.png");
    QString best;
    int bestSize = 0;
    QStringList bases = QIcon::themeSearchPaths();
    bases += QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                       QStandardPaths::LocateDirectory);
    bases.removeDuplicates();
    // Order matters only between equal sizes: a later folder must be strictly better, so the first
    // one found is kept. Asked for 18, a 16 found first gives way to 24, which then stays against
    // 32; a 48 found first gives way to 24 as well.
    for (const QString& base : bases) {
        for (const QString& theme : themes) {
            const QDir themeDir(base + QLatin1Char('/') + theme);
            for (const QString& sizeDir : themeDir.entryList({QStringLiteral("*x*")}, QDir::Dirs)) {
                const int dirSize = sizeDir.section(QLatin1Char('x'), 0, 0).toInt();
                // The smallest picture at least as large as asked for, else the largest one.
                const bool better = bestSize == 0 || (bestSize < size ? dirSize > bestSize : dirSize >= size && dirSize < bestSize);
                // The size is tested before the files, which spares a recursive walk through
                // folders that could not improve the result.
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
    // Null when no file was found; the caller turns that into an empty icon.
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
    // SourceIn keeps the picture's transparency and replaces its colour, so the fill below colours
    // the shape and not its background.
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
    // The one kind that creates m_eye, which is why toggleHidden() tests it for null.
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

// isVisibleTo() asks whether the label would show if this field did, so the message can be read
// before the page itself is on screen.
QString LabeledField::errorText() const
{
    return m_error->isVisibleTo(const_cast<LabeledField*>(this)) ? m_error->text() : QString();
}

void LabeledField::toggleHidden()
{
    // The echo mode is the only record of the state; the new state is derived from it and not from
    // a separate flag.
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
    // Index -1 is "nothing chosen", the state in which the placeholder shows and choice() is
    // empty.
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
    // findText() matches the whole text with its case and gives -1 for one that is not in the
    // list, which clears the choice.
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
    // 12 degrees every 30 ms make a full turn in 30 ticks, or 900 ms.
    m_spin->setInterval(30);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 12) % 360;
        update();
    });
}

void BusyButton::setBusy(bool busy)
{
    // A repeated call changes nothing, so the running ring does not stumble.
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

// While busy the new label is only stored; setBusy(false) puts it on the button.
void BusyButton::setLabel(const QString& label)
{
    m_label = label;
    if (!m_busy)
        setText(label);
}

void BusyButton::paintEvent(QPaintEvent* event)
{
    // The button draws itself first, so the ring lies on top of its background.
    QPushButton::paintEvent(event);
    if (!m_busy)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // A 20 by 20 box in the middle: a button of 200 by 48 gets its corner at 90, 14.
    const QRectF ring(width() / 2.0 - 10, height() / 2.0 - 10, 20, 20);
    // drawArc() counts in sixteenths of a degree, anticlockwise; the minus sign makes the ring
    // turn clockwise, and 270 degrees leave a quarter open.
    painter.drawArc(ring, -m_angle * 16, 270 * 16);
}

} // namespace kv::core
