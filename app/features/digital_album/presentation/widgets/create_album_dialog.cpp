/*
 * Lays out a form for an album's name and description and drives one request from it. The create
 * button and Enter in the name field both lead to submit, which checks the name, locks the form
 * through setCreating, calls the function given to the constructor and closes the dialog. If that
 * call throws, the form unlocks with the typed text intact and a snack bar shows the error, so the
 * user can try again. m_creating and the enabled state of the controls change together in
 * setCreating.
 */
#include "features/digital_album/presentation/widgets/create_album_dialog.h"

#include "core/errors/error_text.h"
#include "core/theme/app_theme.h"
#include "core/widgets/snack_bar.h"
#include "features/digital_album/presentation/widgets/album_parts.h"
#include "features/digital_album/presentation/widgets/album_view_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace kv::digital_album {
namespace {

const QString kFieldStyle = QStringLiteral("background: #252525; color: #E8E8E8; border: 1px solid #3A3A3A;"
                                           " border-radius: 8px; padding: 6px 8px;");

} // namespace

CreateAlbumDialog::CreateAlbumDialog(QWidget* anchor, const QString& projectName, Send send)
    : core::DialogOverlay(anchor, false)
    , m_send(std::move(send))
{
    setObjectName(QStringLiteral("createAlbumDialog"));
    panel()->setMaximumWidth(420);
    album_parts::setPanelMinimumWidth(this, 420);
    // As high as the form needs: the panel scrolls only in a window too short for it (a bound
    // of 60 % of the window would scroll the form in windows that have the room).
    QVBoxLayout* column = panelLayout();
    column->setSpacing(10);

    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    header->addWidget(album_parts::icon(core::Glyph::Book, core::AppColors::accent, 24, panel()), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(album_parts::text(QStringLiteral("Create Digital Album"), 17, QFont::DemiBold,
                                        core::AppColors::primaryText, panel()));
    QLabel* line = album_parts::text(QStringLiteral("Organize your photos into a beautiful digital album"), 12,
                                     QFont::Normal, core::AppColors::secondaryText, panel());
    line->setWordWrap(true);
    titles->addWidget(line);
    header->addLayout(titles, 1);
    m_close = album_parts::iconButton(core::paintedIcon(core::Glyph::Close, core::AppColors::secondaryText, 16), 28, true,
                                      QStringLiteral("transparent"), panel());
    m_close->setObjectName(QStringLiteral("closeButton"));
    header->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(header);

    column->addWidget(album_parts::text(QStringLiteral("Album Name"), 12, QFont::DemiBold, core::AppColors::primaryText, panel()));
    m_name = new QLineEdit(panel());
    m_name->setObjectName(QStringLiteral("albumNameField"));
    m_name->setPlaceholderText(QStringLiteral("Enter album name"));
    m_name->setStyleSheet(kFieldStyle);
    column->addWidget(m_name);
    m_nameError = album_parts::text(QString(), 11, QFont::Normal, core::AppColors::error, panel());
    m_nameError->setObjectName(QStringLiteral("nameError"));
    // Stays hidden until submit finds a problem; nameError() reads this same flag.
    m_nameError->hide();
    column->addWidget(m_nameError);

    column->addWidget(album_parts::text(QStringLiteral("Description"), 12, QFont::DemiBold, core::AppColors::primaryText, panel()));
    column->addWidget(album_parts::text(QStringLiteral("Optional - Add a description to help identify this album"), 11,
                                        QFont::Normal, core::AppColors::mutedText, panel()));
    m_description = new QPlainTextEdit(panel());
    m_description->setObjectName(QStringLiteral("albumDescriptionField"));
    m_description->setPlaceholderText(QStringLiteral("Enter album description (optional)"));
    m_description->setStyleSheet(kFieldStyle);
    // Room for three lines of the field's font plus 22 pixels: a line spacing of 16 gives 16 * 3 +
    // 22 = 70. The height is fixed, so longer text scrolls inside the field.
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 3 + 22);
    column->addWidget(m_description);

    auto* info = new QFrame(panel());
    info->setObjectName(QStringLiteral("projectInfo"));
    // QLabel derives from QFrame, so the object name in the selector keeps the background and
    // corners off the labels inside.
    info->setStyleSheet(QStringLiteral("QFrame#projectInfo { background: rgba(26,188,156,24); border-radius: 8px; }"));
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(10, 8, 10, 8);
    infoRow->addWidget(album_parts::icon(core::Glyph::Folder, core::AppColors::accent, 16, info));
    auto* infoTexts = new QVBoxLayout();
    infoTexts->setSpacing(0);
    infoTexts->addWidget(album_parts::text(QStringLiteral("Project"), 10, QFont::Normal, core::AppColors::mutedText, info));
    infoTexts->addWidget(album_parts::text(projectName, 12, QFont::DemiBold, core::AppColors::primaryText, info));
    infoRow->addLayout(infoTexts, 1);
    column->addWidget(info);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    m_cancel = album_parts::plainButton(QStringLiteral("Cancel"), panel());
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_create = album_parts::filledButton(QStringLiteral("Create Album"), core::Glyph::Add, core::AppColors::accent, panel());
    m_create->setObjectName(QStringLiteral("createButton"));
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_create, 2);
    column->addLayout(buttons);

    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_create, &QPushButton::clicked, this, &CreateAlbumDialog::submit);
    // Enter in the description is not connected and stays a line break there.
    connect(m_name, &QLineEdit::returnPressed, this, &CreateAlbumDialog::submit);
}

QString CreateAlbumDialog::nameError() const
{
    // isHidden() looks at the label's own flag; isVisible() would also be false while the dialog
    // itself is not on screen.
    return m_nameError->isHidden() ? QString() : m_nameError->text();
}

void CreateAlbumDialog::setCreating(bool creating)
{
    m_creating = creating;
    // The element type is spelled out because the pointers have different classes, from which a
    // plain braced list could not deduce one. The cross and "Cancel" are locked too, so neither
    // can close the dialog while the request is out.
    for (QWidget* w : std::initializer_list<QWidget*>{m_name, m_description, m_close, m_cancel, m_create})
        w->setEnabled(!creating);
    m_create->setText(creating ? QStringLiteral("Creating...") : QStringLiteral("Create Album"));
}

void CreateAlbumDialog::submit()
{
    // submit is public and connected to two signals; this keeps a second call from sending the
    // album twice.
    if (m_creating)
        return;
    const std::optional<QString> problem = albumNameProblem(m_name->text());
    // Set on each attempt, so the message of an earlier attempt goes away once the name passes.
    m_nameError->setText(problem.value_or(QString()));
    m_nameError->setVisible(problem.has_value());
    if (problem)
        return;
    setCreating(true);
    try {
        // An exception from here is what keeps the dialog open. The name is trimmed again because
        // albumNameProblem judges the trimmed text but does not hand it back.
        m_send(m_name->text().trimmed(), trimmedDescription(m_description->toPlainText()));
    } catch (...) {
        setCreating(false);
        core::showFailureSnackBar(this, QStringLiteral("Failed to create album: ") + core::errorText(std::current_exception()));
        return;
    }
    // m_creating stays set after a success, so a further submit does nothing while the dialog goes
    // away.
    close();
}

} // namespace kv::digital_album
