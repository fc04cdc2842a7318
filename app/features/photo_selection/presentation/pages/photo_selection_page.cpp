/*
 * Shows the photo selection of one project: a header with name, sync counts and share buttons
 * above the raw and picked panels, or a failure view with a retry. Data runs one way: `load` sends
 * `Started` to the container, and the states that come back reach `render`, which picks the page
 * and fills the labels. Layout runs apart from that: the first showing and each resize of the
 * window lead to `arrange`, which chooses between side by side and stacked and then calls
 * `levelPanels` to match the heights of the two panels.
 */
#include "features/photo_selection/presentation/pages/photo_selection_page.h"

#include "core/bloc/bloc_provider.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_functions.h"
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"
#include "features/photo_selection/presentation/widgets/customer_picked_files_section.h"
#include "features/photo_selection/presentation/widgets/flow_layout.h"
#include "features/photo_selection/presentation/widgets/panel_parts.h"
#include "features/photo_selection/presentation/widgets/photo_selection_layout.h"
#include "features/photo_selection/presentation/widgets/raw_files_section.h"
#include "features/photo_selection/presentation/widgets/sync_overview.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace kv::photo_selection {
namespace {

// Both indexes follow the order in which the constructor adds the pages to the stack: the body
// first, the failure view second. Change them together.
constexpr int kBodyPage = 0;
constexpr int kFailurePage = 1;
constexpr int kShareButtonWidth = 200;
constexpr int kMinimumWidth = 360;

PhotoSelectionBloc& blocOf(const QWidget* widget)
{
    return core::BlocProvider::of<PhotoSelectionBloc>(widget);
}

} // namespace

// Builds the widgets once; later changes only rearrange, show or refill them. Nothing is loaded
// here, as that waits for the first showing.
PhotoSelectionPage::PhotoSelectionPage(const home::ProjectEntity& project, QWidget* parent)
    : QWidget(parent)
    , m_projectId(project.id())
{
    setObjectName(QStringLiteral("photoSelectionPage"));
    m_pages = new QStackedLayout(this);
    // The arrangement follows the window, so the page must let the window shrink below what
    // the side-by-side panels ask for.
    m_pages->setSizeConstraint(QLayout::SetNoConstraint);
    // With the layout's constraint off, the panels no longer set the page's least width, so the
    // page sets its own.
    setMinimumWidth(kMinimumWidth);

    auto* body = new QWidget(this);
    m_column = new QVBoxLayout(body);
    m_column->setSpacing(16);
    m_header = buildHeader();
    m_column->addWidget(m_header);
    m_panels = new QBoxLayout(QBoxLayout::LeftToRight);
    m_panels->setSpacing(16);
    m_raw = new RawFilesSection(body);
    m_picked = new CustomerPickedFilesSection(body);
    // Both panels must exist before a filter is installed, because `eventFilter` reads from
    // `m_raw` and `m_picked` on whichever event comes first.
    m_raw->header()->installEventFilter(this);
    m_raw->syncBar()->installEventFilter(this);
    m_picked->footer()->installEventFilter(this);
    // Equal stretch shares the free space evenly between the panels, in width when side by side
    // and in height when stacked.
    m_panels->addWidget(m_raw, 1);
    m_panels->addWidget(m_picked, 1);
    m_column->addLayout(m_panels, 1);
    m_pages->addWidget(body);
    m_pages->addWidget(buildFailureView());

    // Comes last because `render` writes to labels and pages made above; they must be there
    // whenever the first state arrives.
    core::blocLatestBuilder(blocOf(this), this, [this](const PhotoSelectionState& state) { render(state); });
}

QWidget* PhotoSelectionPage::buildHeader()
{
    auto* header = new QWidget(this);
    auto* rows = new QVBoxLayout(header);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    // Title, summary and actions spread over one line while they fit, and wrap when they do not.
    auto* line = new QWidget(header);
    m_headerLine = line;
    auto* flow = new FlowLayout(line, FlowLayout::Justify::SpaceBetween, 16, 10);
    rows->addWidget(line);
    flow->addWidget(buildTitleBlock(line));
    flow->addWidget(buildSyncSummary(line));
    flow->addWidget(buildActions(line, header));
    m_headerRows = rows;
    return header;
}

QWidget* PhotoSelectionPage::buildTitleBlock(QWidget* line)
{
    auto* titleBlock = new QWidget(line);
    auto* left = new QVBoxLayout(titleBlock);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(4);
    m_title = panel_parts::text(QStringLiteral("Photo Selection"), 22, QFont::Bold, core::AppColors::primaryText, titleBlock);
    auto* nameRow = new QHBoxLayout();
    nameRow->setSpacing(6);
    nameRow->addWidget(panel_parts::iconLabel(core::Glyph::Folder, core::AppColors::accent, 16, titleBlock));
    m_name = panel_parts::text(QString(), 13, QFont::Normal, core::AppColors::secondaryText, titleBlock);
    m_name->setObjectName(QStringLiteral("documentName"));
    nameRow->addWidget(m_name);
    nameRow->addStretch();
    left->addWidget(m_title);
    left->addLayout(nameRow);
    return titleBlock;
}

QWidget* PhotoSelectionPage::buildSyncSummary(QWidget* line)
{
    m_summary = new QWidget(line);
    auto* summaryColumn = new QVBoxLayout(m_summary);
    summaryColumn->setContentsMargins(0, 0, 0, 0);
    summaryColumn->setSpacing(4);
    summaryColumn->addWidget(
        panel_parts::text(QStringLiteral("Sync Status"), 11, QFont::Medium, core::AppColors::mutedText, m_summary));
    auto* countsHost = new QWidget(m_summary);
    auto* counts = new FlowLayout(countsHost, FlowLayout::Justify::Start, 10, 2);
    // The colours stand in the order of the counts in `renderSummary`: total, unsynced, synced,
    // selected. The two lists are matched by index alone, so a new count needs an entry in both.
    for (const QColor& color : {core::AppColors::mutedText, core::AppColors::warning, core::AppColors::success,
                                core::AppColors::accent}) {
        QLabel* label = panel_parts::text(QString(), 12, QFont::DemiBold, color, countsHost);
        m_summaryLabels << label;
        counts->addWidget(label);
    }
    summaryColumn->addWidget(countsHost);
    return m_summary;
}

QWidget* PhotoSelectionPage::buildActions(QWidget* line, QWidget* header)
{
    auto* actions = new QWidget(line);
    m_actions = new FlowLayout(actions, FlowLayout::Justify::End, 10, 8);
    m_reload = new QPushButton(core::paintedIcon(core::Glyph::Refresh, core::AppColors::primaryText, 18), QString(), actions);
    m_reload->setObjectName(QStringLiteral("reloadButton"));
    m_reload->setToolTip(QStringLiteral("Reload"));
    m_reload->setFlat(true);
    m_reload->setCursor(Qt::PointingHandCursor);
    m_reload->setMinimumHeight(40);
    m_actions->addWidget(m_reload);
    // Both share buttons share one box: beside Reload on wider windows, on a line of their own
    // and across the whole width on narrow ones.
    m_shareBox = new QWidget(header);
    // The box has to exist before the two `shareButton` calls below, which make their buttons
    // children of it.
    auto* shares = new FlowLayout(m_shareBox, FlowLayout::Justify::Fill, 10, 8);
    m_copyLink = shareButton(core::Glyph::Link, QStringLiteral("Copy Client Link"), &m_linkLine);
    m_copyLink->setObjectName(QStringLiteral("copyClientLinkButton"));
    m_linkLine->setText(QStringLiteral("Share this link with your client"));
    m_copyPin = shareButton(core::Glyph::Key, QStringLiteral("Copy Access PIN"), &m_pinLine);
    m_copyPin->setObjectName(QStringLiteral("copyAccessPinButton"));
    shares->addWidget(m_copyLink);
    shares->addWidget(m_copyPin);
    m_actions->addWidget(m_shareBox);

    connect(m_reload, &QPushButton::clicked, this, &PhotoSelectionPage::load);
    // The link is built from the project id given at construction, so it does not depend on the
    // loaded state, unlike the PIN.
    connect(m_copyLink, &QPushButton::clicked, this, [this] {
        core::AppFunctions::copyToClipboard(core::AppConfig::generatePhotoSelectionUrl(m_projectId));
        core::AppFunctions::showToast(QStringLiteral("Client link copied to clipboard"));
    });
    connect(m_copyPin, &QPushButton::clicked, this, &PhotoSelectionPage::copyPin);
    return actions;
}

// An accent button with a symbol and a title, and a small line under the title.
QPushButton* PhotoSelectionPage::shareButton(core::Glyph glyph, const QString& title, QLabel** line)
{
    // The texts are child labels in a layout on the button, since a push button draws a single
    // text of its own. The small line is handed back through `line`, so that its text can change
    // later without rebuilding the button.
    auto* button = new QPushButton(m_shareBox);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 8px; }"
                                         "QPushButton:hover { background: %2; }"
                                         "QPushButton:disabled { background: #3A3A3A; }")
                              .arg(core::AppColors::accent.name(), core::AppColors::accent.lighter(115).name()));
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(8);
    layout->addWidget(panel_parts::iconLabel(glyph, Qt::white, 18, button));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    QLabel* titleLabel = panel_parts::text(title, 12, QFont::DemiBold, Qt::white, button);
    *line = panel_parts::text(QString(), 10, QFont::Normal, QColor(255, 255, 255, 200), button);
    texts->addWidget(titleLabel);
    texts->addWidget(*line);
    layout->addLayout(texts, 1);
    // The labels cover part of the button. Letting mouse events through them leaves presses,
    // hovering and the cursor to the button below.
    for (QLabel* label : {titleLabel, *line})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->setMinimumHeight(48);
    return button;
}

QWidget* PhotoSelectionPage::buildFailureView()
{
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("photoSelectionFailure"));
    m_failureMessage = panel_parts::text(QString(), 13, QFont::Normal, core::AppColors::secondaryText, view);
    m_failureMessage->setObjectName(QStringLiteral("failureMessage"));
    m_failureMessage->setWordWrap(true);
    m_failureMessage->setAlignment(Qt::AlignCenter);
    // Lets the user select the error text and copy it.
    m_failureMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* retry = panel_parts::smallButton(QStringLiteral("Retry"), core::Glyph::Refresh, QStringLiteral("primary"), view);
    retry->setObjectName(QStringLiteral("retryButton"));
    connect(retry, &QPushButton::clicked, this, &PhotoSelectionPage::load);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(48, 0, 48, 24);
    layout->setSpacing(10);
    layout->addStretch();
    layout->addWidget(panel_parts::text(QStringLiteral("Could not load the photo selection"), 17, QFont::DemiBold,
                                        core::AppColors::primaryText, view),
                      0, Qt::AlignHCenter);
    layout->addWidget(m_failureMessage);
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    // The stretch above counts one and this one two, so the message sits above the middle: of 300
    // spare pixels, 100 go above and 200 below.
    layout->addStretch(2);
    return view;
}

// The window is looked up here and not in the constructor, because `window()` gives the real
// top-level window only once the page has been placed in it. A page can be shown repeatedly, for
// instance after being hidden; each time it is arranged for the current width, but `m_started`
// keeps it from loading again.
void PhotoSelectionPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    window()->removeEventFilter(this);
    window()->installEventFilter(this);
    arrange();
    // Once per showing of the tab: the shell builds the page anew each time.
    if (!m_started) {
        m_started = true;
        load();
    }
}

// Only watches: the events still go on to their receivers through the base class. By the time a
// resize arrives the window already has its new width, so `arrange` can read it directly.
// `levelPanels` may itself cause further events from the watched parts; that settles, because
// setting a minimum height that is already in force changes nothing.
bool PhotoSelectionPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window() && event->type() == QEvent::Resize)
        arrange();
    if ((watched == m_raw->header() || watched == m_raw->syncBar() || watched == m_picked->footer())
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::Hide
            || event->type() == QEvent::LayoutRequest))
        levelPanels();
    return QWidget::eventFilter(watched, event);
}

// Side by side, the picked panel's header takes the raw header's height (whose buttons may
// wrap), and the sync bar and the picked actions (which may stack) take the taller of their
// own heights, so both bodies start and end on one line.
void PhotoSelectionPage::levelPanels()
{
    QWidget* header = m_picked->header();
    QWidget* footer = m_picked->footer();
    QWidget* syncBar = m_raw->syncBar();
    if (panelsStacked()) {
        // The fixed height set below pins both minimum and maximum, so both must be released, or a
        // stacked header would keep the height of its former neighbour.
        header->setMinimumHeight(0);
        header->setMaximumHeight(QWIDGETSIZE_MAX);
        footer->setMinimumHeight(0);
        syncBar->setMinimumHeight(0);
        return;
    }
    header->setFixedHeight(m_raw->header()->height());
    // Asks for the height the widget wants at its present width, not the height it has. The latter
    // includes the minimum set by an earlier call, so the bars could grow but never shrink back.
    const auto ownHeight = [](const QWidget* widget) {
        return widget->hasHeightForWidth() ? widget->heightForWidth(widget->width()) : widget->sizeHint().height();
    };
    // `isHidden` tells whether the bar itself was hidden, whereas `isVisible` would also be false
    // while the whole page is not on screen.
    const int barHeight = syncBar->isHidden() ? 0 : ownHeight(syncBar);
    // With a bar that wants 48 and a footer that wants 90, both get a minimum of 90. With the bar
    // hidden there is nothing to match, and the footer falls back to its own height.
    const int level = std::max(barHeight, ownHeight(footer));
    footer->setMinimumHeight(syncBar->isHidden() ? 0 : level);
    syncBar->setMinimumHeight(syncBar->isHidden() ? 0 : level);
}

// Shared by the first showing, Reload and Retry. It only sends the event; the outcome comes back
// through `render`.
void PhotoSelectionPage::load()
{
    blocOf(this).add(Started{m_projectId});
}

void PhotoSelectionPage::copyPin()
{
    // A project without a PIN has nothing to hand out; the button says so and stays off.
    if (m_pin.isEmpty())
        return;
    core::AppFunctions::copyToClipboard(m_pin);
    core::AppFunctions::showToast(QStringLiteral("Access PIN copied to clipboard"));
}

// Fits the page to the width of the window, not its own. It can run any number of times at the
// same width, since each step sets a final value or first checks whether a change is due.
void PhotoSelectionPage::arrange()
{
    const WindowClass windowClass = windowClassOf(window()->width());
    const bool narrow = windowClass == WindowClass::Narrow;
    m_panels->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_picked->setNarrow(narrow);
    // The pass over the page's small buttons is made only when the narrow state flips, not on each
    // pixel of a resize.
    if (narrow != m_narrow) {
        m_narrow = narrow;
        panel_parts::setSmallButtonsCompact(this, narrow);
    }
    // Must follow the change of direction above, because `levelPanels` asks the panel layout
    // whether it is stacked.
    levelPanels();
    const int margin = pageMargin(windowClass);
    m_column->setContentsMargins(margin, margin, margin, margin);
    m_title->setFont(core::getNormalTextStyle(narrow ? 17 : 22, QFont::Bold).font);
    for (QPushButton* button : {m_copyLink, m_copyPin}) {
        // Never narrower than its symbol and texts.
        const int content = button->layout()->minimumSize().width();
        // Wide, minimum and maximum are equal, which fixes the width: content of 150 gives 200,
        // content of 230 gives 230. Narrow, the content is the minimum and the maximum is lifted,
        // so the buttons can spread across the line.
        button->setMinimumWidth(narrow ? content : std::max(kShareButtonWidth, content));
        button->setMaximumWidth(narrow ? QWIDGETSIZE_MAX : std::max(kShareButtonWidth, content));
    }
    // The layout itself is asked where the box is, so no separate flag can fall out of step with
    // it. The box moves only when it is on the wrong side, and leaves one layout before it joins
    // the other.
    const bool besideReload = m_actions->indexOf(m_shareBox) >= 0;
    if (narrow && besideReload) {
        m_actions->removeWidget(m_shareBox);
        m_headerRows->addWidget(m_shareBox);
    } else if (!narrow && !besideReload) {
        m_headerRows->removeWidget(m_shareBox);
        m_actions->addWidget(m_shareBox);
    }
}

// A failure replaces the whole body. Any other state shows the body, and the header is filled only
// from a state that carries data.
void PhotoSelectionPage::render(const PhotoSelectionState& state)
{
    if (const auto* failed = std::get_if<PhotoSelectionFailed>(&state)) {
        // A failed state may come without a failure object; the message is then empty.
        m_failureMessage->setText(failed->failure ? failed->failure->message() : QString());
        m_pages->setCurrentIndex(kFailurePage);
        return;
    }
    m_pages->setCurrentIndex(kBodyPage);
    // Null while there is no data. The share box is switched separately from the header line,
    // because in the narrow arrangement it lies outside that line and would stay visible without
    // it.
    const auto* data = std::get_if<PhotoSelectionData>(&state);
    // The header's place stays, empty, until there is a document to show.
    for (QWidget* part : {m_headerLine, m_shareBox})
        part->setVisible(data != nullptr);
    m_header->setMinimumHeight(48);
    if (!data)
        return;
    m_name->setText(data->project.name());
    // Kept for `copyPin`, which reads it at the moment of the click. An empty PIN also turns the
    // button off.
    m_pin = data->project.pin();
    m_pinLine->setText(m_pin.isEmpty() ? QStringLiteral("No PIN set") : QStringLiteral("PIN: ") + m_pin);
    m_copyPin->setEnabled(!m_pin.isEmpty());
    renderSummary(*data);
}

void PhotoSelectionPage::renderSummary(const PhotoSelectionData& data)
{
    const SyncOverview overview = m_syncIndex.countsOf(data);
    const int total = overview.total;
    const int synced = overview.synced;
    // Without files the whole block goes, heading included.
    m_summary->setVisible(total > 0);
    const std::array<std::pair<int, QString>, 4> counts{{{total, QStringLiteral(" total")},
                                                          {overview.unsynced(), QStringLiteral(" unsynced")},
                                                          {synced, QStringLiteral(" synced")},
                                                          {overview.selected, QStringLiteral(" selected")}}};
    // Each count goes to the label with the same index. With 5 files, all synced and none
    // selected, the labels shown are "5 total" and "5 synced".
    for (int i = 0; i < 4; ++i) {
        const auto& [number, suffix] = counts[size_t(i)];
        panel_parts::setTextInPlace(m_summaryLabels[i], QString::number(number) + suffix);
        // The total always shows; the others only when they count something.
        m_summaryLabels[i]->setVisible(i == 0 || number > 0);
    }
}

// Asks for the hidden flag and not for visibility, so the answer holds even when the window is not
// on screen.
bool PhotoSelectionPage::showsHeader() const
{
    return m_pages->currentIndex() == kBodyPage && !m_headerLine->isHidden();
}

bool PhotoSelectionPage::showsFailure() const
{
    return m_pages->currentIndex() == kFailurePage;
}

// The direction of the panel layout is the one record of the arrangement; `levelPanels` relies on
// it too.
bool PhotoSelectionPage::panelsStacked() const
{
    return m_panels->direction() == QBoxLayout::TopToBottom;
}

// Keeps the text of the last failure after the body has returned, so it says something about the
// present only while `showsFailure` is true.
QString PhotoSelectionPage::failureMessage() const
{
    return m_failureMessage->text();
}

// Gives the texts in label order and leaves out counts hidden for being zero; a hidden summary
// gives an empty list.
QStringList PhotoSelectionPage::summaryTexts() const
{
    QStringList texts;
    if (m_summary->isHidden())
        return texts;
    for (QLabel* label : m_summaryLabels) {
        if (!label->isHidden())
            texts << label->text();
    }
    return texts;
}

// Empty until the first data arrives; afterwards the last name stays, even while a failure is
// shown.
QString PhotoSelectionPage::documentName() const
{
    return m_name->text();
}

QString PhotoSelectionPage::pinLine() const
{
    return m_pinLine->text();
}

} // namespace kv::photo_selection
