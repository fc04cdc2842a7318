/*
 * Shows one project's albums as a grid of cards and turns what the user does into events for the
 * album container. The states that come back reach render(), which picks the loading, failure,
 * empty or grid view, and react(), which shows messages. showAlbums() keeps a card per album id
 * and makes new ones in short passes, and layOutCards() places those that exist. Confirmation
 * dialogs answer later, so their callbacks carry ids and a guarded pointer to the page. Uploads
 * run in an AddPagesRun, which the page follows with a progress dialog.
 */
#include "features/digital_album/presentation/pages/digital_album_page.h"

#include "core/bloc/bloc_provider.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_functions.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/snack_bar.h"
#include "features/digital_album/presentation/bloc/add_pages_run.h"
#include "features/digital_album/presentation/bloc/digital_album_bloc.h"
#include "features/digital_album/presentation/widgets/album_card.h"
#include "features/digital_album/presentation/widgets/album_info_dialogs.h"
#include "features/digital_album/presentation/widgets/album_page_strip.h"
#include "features/digital_album/presentation/widgets/album_parts.h"
#include "features/digital_album/presentation/widgets/album_view_rules.h"
#include "features/digital_album/presentation/widgets/create_album_dialog.h"
#include "features/digital_album/presentation/widgets/image_picker_widget.h"
#include "features/digital_album/presentation/widgets/page_detail_dialog.h"
#include "features/digital_album/presentation/widgets/upload_progress_dialog.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <chrono>
#include <cmath>

namespace kv::digital_album {
namespace {

using namespace std::chrono_literals;
using namespace album_state;

constexpr int kGap = 12;
// Upper limit of new cards in one pass of showAlbums(). kFillPassMs can end a later pass sooner,
// but not the pass that makes the very first cards.
constexpr int kCardsPerPass = 6;
constexpr qint64 kFillPassMs = 8;
constexpr int kPageMargin = 16;
constexpr int kFabSide = 56;
constexpr int kFabGap = 8;
// Pixels the mouse must be dragged downwards, while kWheelPull below is a sum of wheel angle
// deltas; the two gestures are measured separately in eventFilter().
constexpr int kPullDistance = 80;
constexpr int kWheelPull = 240;
// Shared by holdPullIndicator(), as the time the ring stays, and refreshLater(), as the delay
// before the refresh.
constexpr auto kAfterwards = 500ms;

// The list a state carries, or none for Initial, Loading and Failed. None is not the same as an
// empty list: callers leave the cards alone for none, while an empty list makes showAlbums() drop
// them all.
std::optional<AlbumEntities> shownAlbums(const DigitalAlbumState& state)
{
    return core::maybeWhen(
        state, [] { return std::optional<AlbumEntities>(); },
        [](const Loaded& s) { return std::optional<AlbumEntities>(s.albums); },
        [](const AlbumCreated& s) { return std::optional<AlbumEntities>(s.albums); },
        [](const AlbumUpdated& s) { return std::optional<AlbumEntities>(s.albums); },
        [](const AlbumGenerated& s) { return std::optional<AlbumEntities>(s.albums); },
        [](const AlbumShared& s) { return std::optional<AlbumEntities>(s.albums); });
}

} // namespace

DigitalAlbumPage::DigitalAlbumPage(const home::ProjectEntity& project, QWidget* parent)
    : QWidget(parent)
    , m_project(project)
{
    setObjectName(QStringLiteral("digitalAlbumPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#digitalAlbumPage { background: %1; }").arg(core::AppColors::pageBackground.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    column->setSpacing(12);
    m_header = buildHeader();
    column->addWidget(m_header);

    m_pullIndicator = new album_parts::ProgressRing(24, false, this);
    m_pullIndicator->setObjectName(QStringLiteral("pullIndicator"));
    m_pullIndicator->hide();
    column->addWidget(m_pullIndicator, 0, Qt::AlignHCenter);

    m_stack = new QStackedWidget(this);
    m_loadingView = buildLoadingView();
    const core::LoadFailureView failure = core::loadFailureView(
        core::paintedIcon(core::Glyph::Error, core::AppColors::error, 64).pixmap(64, 64),
        QStringLiteral("Failed to load albums"), QStringLiteral("albums"), m_stack);
    m_failureView = failure.view;
    m_failureMessage = failure.message;
    connect(failure.retry, &QPushButton::clicked, this, &DigitalAlbumPage::load);
    m_emptyView = buildEmptyView();
    m_scroll = buildAlbumGrid();
    // render() and view() tell the views apart by these pointers, not by their index, so the order
    // here carries no meaning.
    for (QWidget* view : {m_loadingView, m_failureView, m_emptyView, static_cast<QWidget*>(m_scroll)})
        m_stack->addWidget(view);
    column->addWidget(m_stack, 1);
    // The three views a pull can start on. The scroll area's viewport is watched rather than the
    // area itself, because the viewport is the widget that receives the mouse and wheel events.
    for (QWidget* pulled : {m_scroll->viewport(), m_emptyView, m_loadingView})
        pulled->installEventFilter(this);

    m_fab = album_parts::iconButton(core::paintedIcon(core::Glyph::Add, Qt::white, 24), kFabSide, true,
                                    core::AppColors::accent.name(), this);
    m_fab->setObjectName(QStringLiteral("createAlbumButton"));
    m_fab->setToolTip(QStringLiteral("Create Album"));
    m_fab->setIconSize(QSize(24, 24));
    connect(m_fab, &QPushButton::clicked, this, &DigitalAlbumPage::showCreateAlbumDialog);

    // The next pass of card making is a timer, not a posted call, so the event loop handles
    // input, paints and other timers between passes.
    m_fill = new QTimer(this);
    m_fill->setSingleShot(true);
    m_fill->setInterval(0);
    // Reads the state when the timer fires instead of keeping the list from the earlier pass, so a
    // change in between is drawn from the newer list. If the state then has no albums, filling
    // stops, and the next showAlbums() takes it up again.
    connect(m_fill, &QTimer::timeout, this, [this] {
        if (const auto current = shownAlbums(bloc().state()))
            showAlbums(*current, true);
    });

    // Comes last because render() uses the stack, the grid, the labels and the fill timer made
    // above. The container is looked up from this widget, so it must already be provided when the
    // page is constructed.
    core::blocBuilder(bloc(), this, [this](const DigitalAlbumState& state) { render(state); });
    core::blocListener(bloc(), this, [this](const DigitalAlbumState& state) { react(state); });
}

DigitalAlbumPage::~DigitalAlbumPage()
{
    // The progress dialog lies over the window, not the page: a run left behind shows nothing.
    if (m_progressDialog)
        m_progressDialog->close();
}

DigitalAlbumBloc& DigitalAlbumPage::bloc() const
{
    return core::BlocProvider::of<DigitalAlbumBloc>(this);
}

// Judged by the whole window's width, not the page's own, which is why the page also watches the
// window for resizes.
bool DigitalAlbumPage::narrow() const
{
    return isNarrowWindow(window()->width());
}

// Sets m_title, m_projectName and m_refresh. The font sizes given here are only starting values,
// since arrange() sets them anew for the window's width.
QWidget* DigitalAlbumPage::buildHeader()
{
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("albumHeader"));
    header->setStyleSheet(QStringLiteral("QFrame#albumHeader { background: %1; border: 1px solid %2; border-radius: 12px; }")
                              .arg(core::AppColors::panel.name(), core::AppColors::border.name()));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 10, 10);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    m_title = album_parts::text(QStringLiteral("Digital Albums"), 16, QFont::DemiBold, core::AppColors::primaryText, header);
    texts->addWidget(m_title);
    auto* nameRow = new QHBoxLayout();
    nameRow->setSpacing(6);
    nameRow->addWidget(album_parts::icon(core::Glyph::Folder, core::AppColors::accent, 14, header));
    m_projectName = album_parts::text(m_project.name(), 12, QFont::Normal, core::AppColors::secondaryText, header);
    m_projectName->setObjectName(QStringLiteral("projectName"));
    nameRow->addWidget(m_projectName);
    nameRow->addStretch();
    texts->addLayout(nameRow);
    row->addLayout(texts, 1);
    m_refresh = album_parts::iconButton(core::paintedIcon(core::Glyph::Refresh, core::AppColors::primaryText, 20), 36, true,
                                        QStringLiteral("transparent"), header);
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    row->addWidget(m_refresh);
    // Goes through load() and so sends Started, whereas the pull gesture sends Refresh.
    connect(m_refresh, &QPushButton::clicked, this, &DigitalAlbumPage::load);
    return header;
}

// The cards' grid in its scroll area; room is left below for the round button.
QScrollArea* DigitalAlbumPage::buildAlbumGrid()
{
    auto* scroll = new QScrollArea(m_stack);
    scroll->setObjectName(QStringLiteral("albumScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_grid = new QWidget(scroll);
    m_grid->setObjectName(QStringLiteral("albumGrid"));
    m_grid->setStyleSheet(QStringLiteral("QWidget#albumGrid { background: transparent; }"));
    m_gridLayout = new QGridLayout(m_grid);
    // The bottom margin is 56 + 16 = 72 pixels, so the last row can be scrolled clear of the round
    // button.
    m_gridLayout->setContentsMargins(0, 0, 0, kFabSide + 16);
    m_gridLayout->setSpacing(kGap);
    // Keeps a few rows at the top instead of letting them spread over the viewport's height.
    m_gridLayout->setAlignment(Qt::AlignTop);
    scroll->setWidget(m_grid);
    return scroll;
}

// Builds the card once for both waiting states. The text stays empty until render() sets the
// wording for Initial or Loading, and arrange() sets the margins, ring size and fonts.
QWidget* DigitalAlbumPage::buildLoadingView()
{
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("albumsLoading"));
    auto* outer = new QVBoxLayout(view);
    outer->addStretch();
    auto* card = new QFrame(view);
    card->setObjectName(QStringLiteral("loadingCard"));
    card->setStyleSheet(QStringLiteral("QFrame#loadingCard { background: %1; border-radius: 12px; }").arg(core::AppColors::panel.name()));
    m_loadingColumn = new QVBoxLayout(card);
    m_loadingColumn->setSpacing(10);
    m_loadingRing = new album_parts::ProgressRing(36, false, card);
    m_loadingRing->setObjectName(QStringLiteral("loadingRing"));
    m_loadingColumn->addWidget(m_loadingRing, 0, Qt::AlignHCenter);
    m_loadingText = album_parts::text(QString(), 15, QFont::DemiBold, core::AppColors::primaryText, card);
    m_loadingText->setObjectName(QStringLiteral("loadingText"));
    m_loadingText->setAlignment(Qt::AlignCenter);
    m_loadingColumn->addWidget(m_loadingText);
    m_loadingWait = album_parts::text(QStringLiteral("Please wait while we fetch your albums"), 12, QFont::Normal,
                                      core::AppColors::secondaryText, card);
    m_loadingWait->setObjectName(QStringLiteral("loadingWait"));
    m_loadingWait->setAlignment(Qt::AlignCenter);
    m_loadingColumn->addWidget(m_loadingWait);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch();
    return view;
}

QWidget* DigitalAlbumPage::buildEmptyView()
{
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("albumsEmpty"));
    auto* column = new QVBoxLayout(view);
    column->setSpacing(10);
    column->addStretch();
    column->addWidget(album_parts::icon(core::Glyph::Book, core::AppColors::mutedText, 64, view), 0, Qt::AlignHCenter);
    QLabel* none = album_parts::text(QStringLiteral("No digital albums yet"), 18, QFont::DemiBold, core::AppColors::primaryText, view);
    none->setAlignment(Qt::AlignCenter);
    column->addWidget(none);
    QLabel* first = album_parts::text(QStringLiteral("Create your first digital album to get started."), 14, QFont::Normal,
                                      core::AppColors::secondaryText, view);
    first->setAlignment(Qt::AlignCenter);
    first->setWordWrap(true);
    column->addWidget(first);
    QPushButton* create = album_parts::filledButton(QStringLiteral("Create Digital Album"), core::Glyph::Add,
                                                    core::AppColors::accent, view);
    create->setObjectName(QStringLiteral("emptyCreateButton"));
    column->addWidget(create, 0, Qt::AlignHCenter);
    column->addStretch();
    // The same dialog as the round button's, which stays visible over this view.
    connect(create, &QPushButton::clicked, this, &DigitalAlbumPage::showCreateAlbumDialog);
    return view;
}

// The window is looked up at each show, not in the constructor, because the page can be placed in
// its window after it was built. Show events repeat when the page is hidden and shown again;
// m_started limits the automatic load to the first one.
void DigitalAlbumPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    window()->removeEventFilter(this);
    window()->installEventFilter(this);
    arrange();
    if (!m_started) {
        m_started = true;
        load();
    }
}

void DigitalAlbumPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Left of the list's scroll bar, so the bar's end stays in reach.
    const int bar = m_scroll->verticalScrollBar()->sizeHint().width();
    // With a page 400 wide and a scroll bar of 14, x is 400 - 16 - 14 - 8 - 56 = 306. The button
    // belongs to no layout, so each resize has to place it again.
    m_fab->move(width() - kPageMargin - bar - kFabGap - kFabSide, height() - kFabSide - 24);
    m_fab->raise();
    layOutCards();
}

// Watches events without consuming them: they travel on to their widget, so scrolling and clicking
// work as usual. A resize of the window is handled first and leaves early, as it has nothing to do
// with pulling.
bool DigitalAlbumPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window() && event->type() == QEvent::Resize) {
        arrange();
        return QWidget::eventFilter(watched, event);
    }
    // Read before the viewport has handled the event. The wheel step that brings the list to its
    // top therefore does not count towards a pull; only the steps after it do.
    const bool atTop = m_scroll->verticalScrollBar()->value() == m_scroll->verticalScrollBar()->minimum();
    switch (event->type()) {
    case QEvent::Wheel: {
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        // Upward deltas seen at the top add up: 120 and 120 make 240 and refresh. A downward step,
        // or one away from the top, sets the sum back to 0, so a pull has to be made in one go.
        m_wheelPull = (atTop && delta > 0) ? m_wheelPull + delta : 0;
        if (m_wheelPull >= kWheelPull) {
            m_wheelPull = 0;
            pullToRefresh();
        }
        break;
    }
    case QEvent::MouseButtonPress:
        // A drag counts only if the list was at its top when the button went down. Otherwise the
        // start stays empty and the moves that follow are ignored.
        m_dragStartY = atTop ? std::optional<int>(static_cast<QMouseEvent*>(event)->position().toPoint().y()) : std::nullopt;
        break;
    case QEvent::MouseMove:
        if (m_dragStartY && static_cast<QMouseEvent*>(event)->position().toPoint().y() - *m_dragStartY >= kPullDistance) {
            // Forgetting the start makes one drag refresh at most once: pressed at y 100, it fires
            // at y 180, and dragging further does nothing until the next press.
            m_dragStartY.reset();
            pullToRefresh();
        }
        break;
    case QEvent::MouseButtonRelease:
        m_dragStartY.reset();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Fits the page to the window's width; runs on every show and on every resize of the window. Fonts
// and margins are set each time, but the cards are given their albums again only when the number
// of columns changes.
void DigitalAlbumPage::arrange()
{
    const bool small = narrow();
    m_title->setFont(core::getNormalTextStyle(small ? 14 : 16, QFont::DemiBold).font);
    m_projectName->setFont(core::getNormalTextStyle(small ? 11 : 12).font);
    // The loading card's compact form.
    m_loadingColumn->setContentsMargins(small ? QMargins(20, 16, 20, 16) : QMargins(32, 24, 32, 24));
    m_loadingRing->setFixedSize(small ? QSize(28, 28) : QSize(36, 36));
    m_loadingText->setFont(core::getNormalTextStyle(small ? 13 : 15, QFont::DemiBold).font);
    m_loadingWait->setFont(core::getNormalTextStyle(small ? 11 : 12).font);
    const int columns = small ? 1 : 2;
    const bool reflow = columns != m_columns;
    m_columns = columns;
    // Going through showAlbums() hands every card the new narrow or wide form as well as a new
    // cell. Without a change of columns, or without a list to show, placing the cards again is
    // enough.
    if (const auto albums = shownAlbums(bloc().state()); albums && reflow)
        showAlbums(*albums);
    else
        layOutCards();
}

void DigitalAlbumPage::load()
{
    bloc().add(album_event::Started{m_project.id()});
}

// Chooses the visible view for a state and does nothing else; messages belong to react(). The last
// branch takes the states with a plain `albums` list, so a new state without that member needs a
// branch of its own.
void DigitalAlbumPage::render(const DigitalAlbumState& state)
{
    core::when(
        state,
        [this](const Initial&) {
            m_loadingText->setText(QStringLiteral("Loading albums..."));
            m_stack->setCurrentWidget(m_loadingView);
        },
        [this](const Loading&) {
            m_loadingText->setText(QStringLiteral("Refreshing albums..."));
            m_stack->setCurrentWidget(m_loadingView);
        },
        [this](const Failed& failed) {
            m_failureMessage->setText(failed.message);
            m_stack->setCurrentWidget(m_failureView);
        },
        [this](const auto& withAlbums) { showAlbums(withAlbums.albums); });
}

// Brings the cards in line with `albums`: cards of known ids are updated in place, missing ones
// are made up to the pass's limit, and those no longer listed are removed. `filling` is set only
// by the fill timer and lets layOutCards() append to the grid instead of rebuilding it.
void DigitalAlbumPage::showAlbums(const AlbumEntities& albums, bool filling)
{
    if (albums.isEmpty()) {
        // deleteLater() rather than delete, because a card's own signal may still be under way
        // when its album disappears.
        for (AlbumCard* card : std::as_const(m_cards))
            card->deleteLater();
        m_cards.clear();
        m_order.clear();
        m_laidOut.clear();
        m_stack->setCurrentWidget(m_emptyView);
        return;
    }
    // Gathers every listed id, also those whose card has to wait for a later pass, so the clean-up
    // below removes only cards whose album has really gone.
    QSet<QString> kept;
    m_order.clear();
    const bool small = narrow();
    const core::DateTime now = core::DateTime::now();
    // A few new cards per pass: the first rows paint at once, the rest follow pass by pass. A
    // card costs several milliseconds to make, so a later pass stops once it has had its share
    // and the window stays responsive (an add-pages run may already be under way).
    QElapsedTimer spent;
    spent.start();
    // Noted before the loop adds any. The first pass ignores the time limit so that the opening
    // rows appear together.
    const bool firstCards = m_cards.isEmpty();
    int made = 0;
    bool more = false;
    for (const DigitalAlbumEntity& album : albums) {
        kept.insert(album.id);
        m_order << album.id;
        AlbumCard* card = m_cards.value(album.id);
        if (!card) {
            // `made > 0` guarantees that a later pass makes at least one card, however slow, so
            // filling comes to an end. With 20 new albums the first pass makes 6, and each later
            // one between 1 and 6 until the other 14 are done.
            if (made == kCardsPerPass || (!firstCards && made > 0 && spent.elapsed() >= kFillPassMs)) {
                more = true;
                // Goes on instead of breaking off: the rest of the list still has to enter m_order
                // and `kept`, and cards that exist further down still need their update.
                continue;
            }
            ++made;
            card = makeCard(album.id);
            card->setAlbum(album, small, bloc().isGenerationRunning(album.id), now);
            // Styled here rather than at the layout, so the pass's share counts it.
            card->ensurePolished();
            continue;
        }
        card->setAlbum(album, small, bloc().isGenerationRunning(album.id), now);
    }
    // erase() returns the next entry, so the iterator is advanced by hand only when a card is
    // kept.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (kept.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->deleteLater();
        it = m_cards.erase(it);
    }
    m_stack->setCurrentWidget(m_scroll);
    layOutCards(filling);
    // A single-shot timer is already inactive while its timeout is handled, so a pass started by
    // the timer can order the next one here. If one is waiting already, it will do the remaining
    // work.
    if (more && !m_fill->isActive())
        m_fill->start();
}

// Creates the card as a child of the grid, wires it up and enters it in m_cards; placing and
// showing it is left to layOutCards(). Most handlers ask the card for its album when the signal
// comes, so they act on the data of the latest setAlbum(). A move passes the id alone, because
// reorderPages() looks for the album itself.
AlbumCard* DigitalAlbumPage::makeCard(const QString& albumId)
{
    auto* card = new AlbumCard(m_grid);
    card->setObjectName(QStringLiteral("album_") + albumId);
    connect(card, &AlbumCard::actionRequested, this, [this, card](const QString& value) { handleAlbumAction(value, card->album()); });
    connect(card->strip(), &AlbumPageStrip::moveRequested, this,
            [this, albumId](int from, int to) { reorderPages(albumId, from, to); });
    connect(card->strip(), &AlbumPageStrip::removeRequested, this,
            [this, card](int row) { confirmRemovePage(card->album(), row); });
    connect(card->strip(), &AlbumPageStrip::openRequested, this, [this, card](int row) { openPage(card->album(), row); });
    m_cards.insert(albumId, card);
    return card;
}

// Width divided by height: a single column 360 wide gives int(360 / 1.4) = 257 as the lowest row
// height.
double DigitalAlbumPage::cellRatio() const
{
    return m_columns == 1 ? 1.4 : 1.8;
}

// Places the cards that exist in the order of m_order and evens out the heights in each row.
// m_laidOut records the ids in the grid, cell by cell, and is what a later call compares with to
// decide whether it can append.
void DigitalAlbumPage::layOutCards(bool onlyAdded)
{
    if (!m_gridLayout)
        return;
    const int available = m_scroll->viewport()->width() - m_gridLayout->contentsMargins().left() -
                          m_gridLayout->contentsMargins().right();
    // With a viewport 712 wide and two columns, a card gets (712 - 12) / 2 = 350. Below 200 the
    // value is held, so the height worked out from it does not collapse.
    const int cardWidth = std::max(200, (available - (m_columns - 1) * kGap) / m_columns);
    // Cards only added after those in place keep the cells they have, so the cards on screen
    // are neither laid out nor painted again.
    const bool append = onlyAdded && cardWidth == m_laidOutWidth && m_order.mid(0, m_laidOut.size()) == m_laidOut;
    // An album that belongs before cards already placed makes the comparison with m_laidOut fail,
    // and the whole grid is placed anew.
    if (!append) {
        // Deletes only the layout's items. The cards remain children of the grid widget and are
        // put back by the loop below.
        while (m_gridLayout->count() > 0)
            delete m_gridLayout->takeAt(0);
        m_laidOut.clear();
    }
    m_laidOutWidth = cardWidth;
    const int firstAdded = int(m_laidOut.size());
    int cell = firstAdded;
    // mid() makes its copy once, before the loop, so adding to m_laidOut inside does not shift
    // what is visited.
    for (const QString& id : m_order.mid(m_laidOut.size())) {
        AlbumCard* card = m_cards.value(id);
        // An album still waiting for its card takes no cell, so the grid has no gaps while it
        // fills.
        if (!card)
            continue;
        m_gridLayout->addWidget(card, cell / m_columns, cell % m_columns);
        card->show();
        m_laidOut << id;
        ++cell;
    }
    // The cells of a row share one height: the cell's ratio, grown where a card of the row needs
    // more, so cards side by side line up whatever each holds.
    for (int first = firstAdded / m_columns * m_columns; first < m_laidOut.size(); first += m_columns) {
        // The loop begins at the start of the row that holds the first added card. With 7 cards
        // placed in two columns it starts at 7 / 2 * 2 = 6, so the old card in the half-filled row
        // is measured together with its new neighbour.
        QList<AlbumCard*> row;
        int height = int(cardWidth / cellRatio());
        for (const QString& id : m_laidOut.mid(first, m_columns)) {
            AlbumCard* card = m_cards.value(id);
            row << card;
            // Asks for the size hint, not the present height, so a row that once grew can shrink
            // again when its cards need less.
            height = std::max(height, card->minimumSizeHint().height());
        }
        for (AlbumCard* card : row) {
            // Cards that already have the height are left untouched, which spares them another
            // layout.
            if (card->minimumHeight() != height || card->maximumHeight() != height)
                card->setFixedHeight(height);
        }
    }
    // Both columns are set every time. Going from two to one, the second would otherwise keep its
    // stretch and go on claiming half the width.
    for (int c = 0; c < 2; ++c)
        m_gridLayout->setColumnStretch(c, c < m_columns ? 1 : 0);
}

// Turns states into messages. Since states do not say who caused them, the page keeps
// m_pendingCreate and m_pendingReorder for what it asked itself, and clears them once the outcome
// is announced. A failure clears both, whichever request it belongs to.
void DigitalAlbumPage::react(const DigitalAlbumState& state)
{
    if (const auto* failed = core::as<Failed>(state)) {
        m_pendingCreate.reset();
        m_pendingReorder.reset();
        core::showFailureSnackBar(this, failed->message);
        return;
    }
    if (const auto* created = core::as<AlbumCreated>(state); created && m_pendingCreate &&
                                                             created->album.name == *m_pendingCreate) {
        core::showSuccessSnackBar(this, QStringLiteral("Album \"") + *m_pendingCreate + QStringLiteral("\" created successfully!"));
        m_pendingCreate.reset();
    }
    // Follows a reorder through its states: AlbumUpdated then AlbumUpdated for the same album ends
    // in "Page order updated", while AlbumUpdated then Loaded ends in the failure message. A
    // Loaded that comes before the first update changes nothing.
    if (m_pendingReorder) {
        if (const auto* updated = core::as<AlbumUpdated>(state); updated && updated->album.id == m_pendingReorder->albumId) {
            if (!m_pendingReorder->sawOptimistic) {
                m_pendingReorder->sawOptimistic = true;
            } else {
                m_pendingReorder.reset();
                core::showSnackBar(this, QStringLiteral("Page order updated"), core::SnackBarKind::Success, 1s);
            }
        } else if (core::is<Loaded>(state) && m_pendingReorder->sawOptimistic) {
            m_pendingReorder.reset();
            core::showFailureSnackBar(this, DigitalAlbumBloc::contextualErrorMessage(QStringLiteral("reorder pages"), QString()));
        }
    }
    if (const auto* shared = core::as<AlbumShared>(state))
        showShareInfo(this, shared->shareInfo.shareUrl, shared->shareInfo.sharePin);
}

// Empty unless the grid is showing. It may name albums whose cards are not made yet, for which
// cardFor() returns null.
QStringList DigitalAlbumPage::albumIdsShown() const
{
    return m_stack->currentWidget() == m_scroll ? m_order : QStringList();
}

AlbumCard* DigitalAlbumPage::cardFor(const QString& albumId) const
{
    return m_cards.value(albumId);
}

DigitalAlbumPage::View DigitalAlbumPage::view() const
{
    QWidget* current = m_stack->currentWidget();
    if (current == m_failureView)
        return View::Failure;
    if (current == m_emptyView)
        return View::Empty;
    if (current == m_scroll)
        return View::Albums;
    // Whatever is not one of the three views above counts as loading.
    return View::Loading;
}

QString DigitalAlbumPage::loadingText() const
{
    return m_loadingText->text();
}

QString DigitalAlbumPage::failureMessage() const
{
    return m_failureMessage->text();
}

bool DigitalAlbumPage::showsPullIndicator() const
{
    // isHidden() tells whether the ring itself was hidden, so the answer holds even while the page
    // is not on screen; isVisible() would depend on the parents too.
    return !m_pullIndicator->isHidden();
}

// The ring doubles as a lock: while it shows, further pulls are dropped, so repeated pulling sends
// at most one Refresh per half second.
void DigitalAlbumPage::pullToRefresh()
{
    if (showsPullIndicator())
        return;
    bloc().add(album_event::Refresh{m_project.id()});
    holdPullIndicator();
}

// Shows the ring for a fixed time, whether or not the albums have arrived by then. The code up to
// the first co_await runs within the caller, so the ring is up before pullToRefresh() returns.
QCoro::Task<void> DigitalAlbumPage::holdPullIndicator()
{
    const core::AsyncGuard guard(this);
    m_pullIndicator->show();
    co_await core::sleepOn(m_sleep, kAfterwards);
    // The page may have gone during the sleep, so the guard is asked before any member is touched.
    if (guard.stillCurrent())
        m_pullIndicator->hide();
}

// Asks for the list again after a pause; used after a deletion was sent and after an upload that
// added at least one page.
QCoro::Task<void> DigitalAlbumPage::refreshLater()
{
    const core::AsyncGuard guard(this);
    co_await core::sleepOn(m_sleep, kAfterwards);
    if (guard.stillCurrent())
        bloc().add(album_event::Refresh{m_project.id()});
}

void DigitalAlbumPage::showCreateAlbumDialog()
{
    QPointer<DigitalAlbumPage> self(this);
    auto* dialog = new CreateAlbumDialog(this, m_project.name(),
                                         [self](const QString& name, const std::optional<QString>& description) {
                                             // Throws instead of returning, so the dialog is not
                                             // left to believe that the request was sent.
                                             if (!self)
                                                 throw std::runtime_error("the album page is gone");
                                             // Set before the event goes out, so react() already
                                             // knows the name when the new album arrives.
                                             self->m_pendingCreate = name;
                                             self->bloc().add(album_event::CreateAlbum{self->m_project.id(), name, description});
                                         });
    dialog->open();
    dialog->nameField()->setFocus();
}

// Maps the action names sent by a card to the page's methods; a name not listed does nothing. The
// detail view outlives this call, so its two callbacks hold the page through a QPointer and their
// own copy of the album.
void DigitalAlbumPage::handleAlbumAction(const QString& value, const DigitalAlbumEntity& album)
{
    if (value == QLatin1String("view"))
        showAlbumDetails(this, album, [self = QPointer(this), album] { if (self) self->copyPdfUrl(album); },
                         [self = QPointer(this), album] { if (self) self->share(album); });
    else if (value == QLatin1String("add_pages"))
        showAddPagesDialog(album);
    else if (value == QLatin1String("share"))
        share(album);
    else if (value == QLatin1String("copy_pdf_url"))
        copyPdfUrl(album);
    else if (value == QLatin1String("regenerate"))
        generate(album, true);
    else if (value == QLatin1String("generate"))
        generate(album, false);
    else if (value == QLatin1String("delete"))
        deleteAlbum(album);
}

void DigitalAlbumPage::generate(const DigitalAlbumEntity& album, bool again)
{
    // Used for the dialog's wording only. The event carries just the album's id, so pages added or
    // removed while the dialog is open do not make the request stale.
    const int pages = int(album.pageList().size());
    const QStringList lines =
        again ? QStringList{QStringLiteral("This will regenerate the PDF with the current page order and any recent changes."),
                            QStringLiteral("The existing PDF will be replaced with a new one containing %1 pages.").arg(pages),
                            QStringLiteral("This process may take a few minutes depending on the number of pages.")}
              : QStringList{QStringLiteral("This will generate a PDF version of your digital album with %1 pages.").arg(pages),
                            QStringLiteral("This process may take a few minutes depending on the number of pages."),
                            QStringLiteral("The album status will update automatically when generation is complete.")};
    QPointer<DigitalAlbumPage> self(this);
    // Copied because `album` is a reference that need only last for this call, while the
    // confirmation comes later.
    const QString id = album.id;
    album_parts::confirmDialog(this, again ? QStringLiteral("regenerateDialog") : QStringLiteral("generateDialog"),
                               again ? QStringLiteral("Regenerate Digital Album") : QStringLiteral("Generate Digital Album"),
                               again ? core::Glyph::Refresh : core::Glyph::Star, lines,
                               again ? QStringLiteral("Regenerate") : QStringLiteral("Generate"),
                               again ? core::AppColors::accent : core::AppColors::success, [self, id, again] {
                                   if (!self)
                                       return;
                                   self->bloc().add(album_event::GenerateAlbum{id});
                                   core::showSnackBar(self, again ? QStringLiteral("Regenerating album...")
                                                                  : QStringLiteral("Generating album..."),
                                                      core::SnackBarKind::Accent);
                               });
}

void DigitalAlbumPage::deleteAlbum(const DigitalAlbumEntity& album)
{
    QPointer<DigitalAlbumPage> self(this);
    const QString id = album.id;
    album_parts::confirmDialog(
        this, QStringLiteral("deleteDialog"), QStringLiteral("Delete Album"), std::nullopt,
        {QStringLiteral("Are you sure you want to delete '%1'? This action cannot be undone.").arg(album.name)},
        QStringLiteral("Delete"), core::AppColors::error, [self, id] {
            if (!self)
                return;
            self->bloc().add(album_event::DeleteAlbum{id});
            // Says that the request was sent, not that it succeeded; a failure reaches the user
            // through react().
            core::showSnackBar(self, QStringLiteral("Deleting album..."), core::SnackBarKind::Accent);
            self->refreshLater();
        });
}

// Only sends the request. The link and PIN appear when the AlbumShared state comes back to
// react().
void DigitalAlbumPage::share(const DigitalAlbumEntity& album)
{
    bloc().add(album_event::ShareAlbum{album.id});
    core::showSnackBar(this, QStringLiteral("Sharing album..."), core::SnackBarKind::Accent);
}

void DigitalAlbumPage::copyPdfUrl(const DigitalAlbumEntity& album)
{
    if (!album.pdfUrl) {
        core::showSnackBar(this, QStringLiteral("No PDF URL available"), core::SnackBarKind::Validation, 2s);
        return;
    }
    core::AppFunctions::copyToClipboard(*album.pdfUrl);
    core::showSuccessSnackBar(this, QStringLiteral("PDF URL copied to clipboard"), 2s);
}

// Works out the new order of page ids and sends it. If the state is not Loaded, for instance just
// after an update, the album held by the card serves instead; with neither, the move is dropped.
void DigitalAlbumPage::reorderPages(const QString& albumId, int from, int dropIndex)
{
    // The pages as the container holds them now, when it shows the loaded list.
    std::optional<DigitalAlbumEntity> album;
    if (const auto* loaded = core::as<Loaded>(bloc().state())) {
        for (const DigitalAlbumEntity& a : loaded->albums) {
            if (a.id == albumId)
                album = a;
        }
    }
    if (!album) {
        AlbumCard* card = m_cards.value(albumId);
        if (!card)
            return;
        album = card->album();
    }
    const std::optional<QStringList> ids = reorderedPageIds(album->pageList(), from, dropIndex);
    // No order means there is nothing to send, and m_pendingReorder stays as it was.
    if (!ids)
        return;
    // Set before the event is added, so the early update is not missed. A second move replaces the
    // record of the first.
    m_pendingReorder = PendingReorder{albumId, false};
    bloc().add(album_event::ReorderPages{albumId, *ids});
}

void DigitalAlbumPage::confirmRemovePage(const DigitalAlbumEntity& album, int row)
{
    // The row comes from the strip and is checked against the album passed in, because indexing a
    // list outside its range is not allowed.
    if (row < 0 || row >= album.pageList().size())
        return;
    QPointer<DigitalAlbumPage> self(this);
    const QString albumId = album.id;
    // The id is taken now, as the row may stand for another page by the time the user confirms.
    const QString pageId = album.pageList()[row].id;
    album_parts::confirmDialog(this, QStringLiteral("removePageDialog"), QStringLiteral("Remove Page"), core::Glyph::Delete,
                               {QStringLiteral("Are you sure you want to remove this page from the album?"),
                                QStringLiteral("This action cannot be undone.")},
                               QStringLiteral("Remove"), core::AppColors::error, [self, albumId, pageId] {
                                   if (!self)
                                       return;
                                   self->bloc().add(album_event::RemovePage{albumId, pageId});
                                   core::showSnackBar(self, QStringLiteral("Removing page..."), core::SnackBarKind::Accent);
                               });
}

void DigitalAlbumPage::openPage(const DigitalAlbumEntity& album, int row)
{
    if (row < 0 || row >= album.pageList().size())
        return;
    // Rows count from zero and the number handed to the dialog from one: row 0 is page 1.
    auto* dialog = new PageDetailDialog(this, album.pageList()[row], row + 1);
    dialog->open();
}

// Opens the picker in a dialog over the page and returns it; the picker belongs to the dialog's
// panel, so the pointer is good only as long as the dialog. The handler keeps a copy of the album
// as it was when the dialog opened.
ImagePickerWidget* DigitalAlbumPage::showAddPagesDialog(const DigitalAlbumEntity& album)
{
    auto* dialog = new core::DialogOverlay(this, true);
    dialog->setObjectName(QStringLiteral("addPagesDialog"));
    album_parts::setPanelMinimumWidth(dialog, dialog->panel()->minimumWidth());
    auto* picker = new ImagePickerWidget(20, true, dialog->panel());
    dialog->panelLayout()->addWidget(picker);
    connect(picker, &ImagePickerWidget::cancelled, dialog, &QWidget::close);
    QPointer<DigitalAlbumPage> self(this);
    connect(picker, &ImagePickerWidget::imagesSelected, dialog, [self, dialog, picker, album](const QStringList& files) {
        // The copies outlive the panel, which goes with the dialog, until the upload has ended.
        std::shared_ptr<core::TemporaryItems> copies = picker->copies();
        dialog->close();
        // After this click has been handled, as a task of its own.
        QTimer::singleShot(0, self, [self, album, files, copies] {
            // The page can go between the click and this call, so the pointer is tested again.
            if (self)
                self->handleImageFiles(album, files, copies);
        });
    });
    dialog->open();
    return picker;
}

// Checks the whole selection before anything is uploaded: one unsuitable file holds back all of
// them. The problems are gathered and shown together, one to a line, so the user can deal with
// them in one go.
void DigitalAlbumPage::handleImageFiles(const DigitalAlbumEntity& album, const QStringList& files,
                                        std::shared_ptr<core::TemporaryItems> copies)
{
    if (files.isEmpty())
        return;
    QStringList problems;
    for (int i = 0; i < files.size(); ++i) {
        // Files are numbered from one in the messages, so index 0 is reported as file 1.
        if (const auto problem = chosenFileProblem(files[i], i + 1))
            problems << *problem;
    }
    if (const auto refusal = albumIntakeProblem(album, int(files.size())))
        problems << *refusal;
    if (!problems.isEmpty()) {
        album_parts::messageDialog(this, QStringLiteral("validationErrorsDialog"), QStringLiteral("Validation Errors"),
                                   problems.join(QLatin1Char('\n')));
        return;
    }
    startRun(album, files, std::move(copies));
}

void DigitalAlbumPage::startRun(const DigitalAlbumEntity& album, const QStringList& files,
                                std::shared_ptr<core::TemporaryItems> copies)
{
    // Reset for each run, because the progress handler only lets the value grow and would
    // otherwise start from the last run's 100.
    m_uploadPercent = 0;
    m_uploadTotal = int(files.size());
    // Separate from the dialog's pointer: it says that this run's end has not been handled yet,
    // even if the dialog itself has already gone.
    m_progressDialogShown = true;
    m_progressDialog = new UploadProgressDialog(this);
    m_progressDialog->showProgress(0, m_uploadTotal);
    m_progressDialog->open();
    AddPagesRun* run = AddPagesRun::start({.bloc = core::BlocProvider::sharedOf<DigitalAlbumBloc>(this),
                                           .album = album,
                                           .projectId = m_project.id(),
                                           .files = files,
                                           .batchSize = m_batchSize,
                                           .held = std::move(copies)},
                                          this);
    connect(run, &AddPagesRun::progressed, this, [this](const core::RunProgress& progress) {
        // With 3 of 8 done this is 37.5, rounded to 38. The divisor is at least 1, so a total of 0
        // gives no division by zero.
        const int percent = int(std::lround(100.0 * progress.current / std::max(1, progress.total)));
        // Keeps the bar from moving backwards should a lower figure arrive.
        m_uploadPercent = std::max(m_uploadPercent, percent);
        if (m_progressDialogShown && m_progressDialog)
            m_progressDialog->showProgress(m_uploadPercent, m_uploadTotal);
    });
    connect(run, &AddPagesRun::finished, this, [this](const AddPagesRun::Outcome& outcome) {
        endRun(outcome.succeeded, outcome.failed,
               outcome.kind == AddPagesRun::Outcome::Kind::Broken ? std::optional(outcome.error) : std::nullopt);
    });
}

// Closes the progress dialog and reports how the upload went. The flag lets only the first call
// for a run through, so the result is not announced twice.
void DigitalAlbumPage::endRun(int succeeded, int failed, const std::optional<QString>& error)
{
    if (!m_progressDialogShown)
        return;
    m_uploadPercent = 100;
    m_progressDialogShown = false;
    if (m_progressDialog)
        m_progressDialog->close();
    // Posted so that the progress dialog's closing is dealt with before a new message appears.
    // With the page as context, the call is dropped if the page goes first.
    QTimer::singleShot(0, this, [this, succeeded, failed, error] {
        if (error) {
            album_parts::messageDialog(this, QStringLiteral("uploadErrorDialog"), QStringLiteral("Upload Error"), *error);
            return;
        }
        // Neither this case nor an error asks for a refresh. With 5 added and 0 failed the success
        // message follows, with 3 and 2 the mixed one, and both then reload the albums.
        if (succeeded < 1) {
            core::showFailureSnackBar(this, QStringLiteral("No images were uploaded. Please try again."));
            return;
        }
        if (failed < 1)
            core::showSuccessSnackBar(this, QStringLiteral("%1 image(s) added successfully!").arg(succeeded));
        else
            core::showSnackBar(this, QStringLiteral("%1 image(s) uploaded successfully, %2 failed.").arg(succeeded).arg(failed),
                               core::SnackBarKind::Validation);
        refreshLater();
    });
}

} // namespace kv::digital_album
