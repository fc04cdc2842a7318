/*
 * Builds a settings screen from static tables and keeps it in step with one in-memory copy of the
 * settings. Rows and cards report a choice to updateSetting() or setPerformanceMode(), which
 * change the members and then call render(), the one place that pushes state back into the
 * widgets. Loading, saving, resetting and testing are coroutines over the settings service, and
 * after a wait they ask their AsyncGuard before touching the page again. The widgets have to be
 * built before the first render(), because it uses the button pointers without checking them.
 */
#include "features/settings/presentation/pages/performance_settings_page.h"

#include "core/bloc/bloc.h"
#include "core/errors/error_text.h"
#include "core/logging/log_categories.h"
#include "core/services/performance_settings_service.h"
#include "core/widgets/snack_bar.h"
#include "features/settings/presentation/widgets/performance_mode_card.h"
#include "features/settings/presentation/widgets/setting_slider_row.h"
#include "features/settings/presentation/widgets/setting_switch_row.h"
#include "core/widgets/normal_text.h"
#include "features/settings/presentation/widgets/settings_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace kv::settings {

using core::PerformanceMode;
using core::PerformanceSettings;

namespace {

struct ModeRow {
    PerformanceMode mode;
    const char* title;
    const char* description;
    ModeIcon::Kind icon;
};

// buildModeSection() makes one card per entry, in this order. The Auto entry has to stay, since
// its pass through the loop also creates the refresh button that render() uses whatever mode is
// chosen.
const ModeRow kModeCards[] = {
    {PerformanceMode::Auto, "Auto", "Automatically adjust based on device capabilities", ModeIcon::Kind::Sparkles},
    {PerformanceMode::Low, "Low", "Optimized for low-end devices", ModeIcon::Kind::BatteryOneBar},
    {PerformanceMode::Medium, "Medium", "Balanced performance for mid-range devices", ModeIcon::Kind::BatteryThreeBars},
    {PerformanceMode::High, "High", "Maximum performance for high-end devices", ModeIcon::Kind::BatteryFull},
    {PerformanceMode::Custom, "Custom", "Manually configure all settings", ModeIcon::Kind::Gear},
};

struct SliderRow {
    const char* title;
    const char* description;
    // Serves both as the name looked up in the settings and as the object name of the row.
    const char* key;
    SliderScale scale;
    // Shown while no settings are loaded or when they hold no value for the key. It is only
    // displayed and is not written into m_settings.
    double fallback;
};

const SliderRow kConcurrencySliders[] = {
    {"Max Concurrent Compressions", "Number of images compressed simultaneously", "maxConcurrentCompressions", {1, 6, 5}, 1},
    {"Max Concurrent Uploads", "Number of files uploaded simultaneously", "maxConcurrentUploads", {1, 8, 7}, 2},
    {"Max File Processing", "Total concurrent file operations", "maxConcurrentFileProcessing", {1, 10, 9}, 4},
};
const SliderRow kImageSliders[] = {
    {"Max Image Width", "Maximum width for image compression (pixels)", "maxImageWidth", {720, 2560, 18}, 1080},
    {"Image Quality", "Compression quality (0-100)", "imageCompressionQuality", {30, 100, 14}, 75},
    {"Memory Threshold", "Maximum memory usage for image processing (MB)", "maxImageMemoryThresholdMB", {10, 200, 19}, 50},
};
const SliderRow kTimingSliders[] = {
    {"Operation Delay", "Delay between operations (milliseconds)", "operationDelayMs", {0, 2000, 20}, 500},
    {"UI Update Frequency", "How often to update the UI (milliseconds)", "uiUpdateFrequencyMs", {100, 2000, 19}, 500},
    {"Timeout Multiplier", "Multiplier for operation timeouts", "timeoutMultiplier", {0.5, 5.0, 18}, 2.0},
};
const SliderRow kAdvancedSliders[] = {
    {"Batch Size", "Number of files processed in each batch (higher = faster uploads)", "batchSize", {1, 50, 49}, 20},
};

struct SwitchRow {
    const char* title;
    const char* description;
    const char* key;
};
const SwitchRow kSwitches[] = {
    {"Memory Optimization", "Enable advanced memory management", "enableMemoryOptimization"},
    {"Operation Throttling", "Automatically throttle operations under load", "enableThrottling"},
};

void console(const QString& line)
{
    // noquote() keeps Qt from putting quotation marks around the string.
    qCWarning(lcSettings).noquote() << line;
}

// Turns a setting into the double a slider takes. With no settings, or no value for the key, the
// fallback comes back: maxConcurrentUploads shows 2 before anything is loaded, and a stored int 5
// then becomes 5.0.
double shownNumber(const std::optional<PerformanceSettings>& settings, const QString& key, double fallback)
{
    if (!settings)
        return fallback;
    const auto value = settings->valueOf(key);
    if (!value)
        return fallback;
    if (const auto* whole = std::get_if<int>(&*value))
        return *whole;
    // What is not an int has to be a double here. std::get throws std::bad_variant_access for
    // another type, so the key of a switch must not be passed in.
    return std::get<double>(*value);
}

} // namespace

PerformanceSettingsPage::PerformanceSettingsPage(QWidget* parent)
    : QWidget(parent)
    , m_settingsService(core::PerformanceSettingsService::instance())
{
    setObjectName(QStringLiteral("performanceSettingsPage"));

    auto* loading = new QWidget(this);
    auto* spinner = new QProgressBar(loading);
    spinner->setObjectName(QStringLiteral("loadingIndicator"));
    // A range from 0 to 0 makes Qt show a busy bar without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);

    m_stack = new QStackedLayout(this);
    // The order of these two calls fixes the indexes render() switches between: 0 for loading, 1
    // for the content.
    m_stack->addWidget(loading);
    m_stack->addWidget(buildContent());

    render();
    // The task is not awaited, as a constructor cannot suspend. It runs to its first real wait and
    // finishes later from the event loop.
    loadSettings();
}

QWidget* PerformanceSettingsPage::buildContent()
{
    auto* content = new QWidget(this);

    auto* titleBar = new QFrame(content);
    titleBar->setObjectName(QStringLiteral("appBar"));
    auto* titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(16, 0, 8, 0);
    titleLayout->addWidget(makeText(QStringLiteral("Performance Settings"), 18, QFont::DemiBold, core::AppColors::primaryText), 1);
    m_titleSaveButton = new QPushButton(QStringLiteral("Save"), titleBar);
    m_titleSaveButton->setObjectName(QStringLiteral("titleSaveButton"));
    m_titleSaveButton->setFlat(true);
    connect(m_titleSaveButton, &QPushButton::clicked, this, [this] { saveSettings(); });
    titleLayout->addWidget(m_titleSaveButton);

    // The body and its sections start without a parent. The layouts and the scroll area adopt them
    // further down, and from then on they are deleted together with the page.
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 16, 16, 24);
    bodyLayout->setSpacing(20);
    bodyLayout->addWidget(buildSection(QStringLiteral("Performance Mode"), buildModeSection()));

    // Builds the rows of one table and records each in m_sliders or m_switches, which is how
    // render() finds them later. The switches come after the sliders and only where asked for;
    // asking in two sections would create each of them twice.
    const auto sliderSection = [this](const auto& rows, bool withSwitches) {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        for (const SliderRow& entry : rows) {
            auto* row = new SettingSliderRow(QString::fromUtf8(entry.title), QString::fromUtf8(entry.description),
                                             entry.scale, box);
            const QString key = QString::fromLatin1(entry.key);
            row->setObjectName(key);
            const bool whole = PerformanceSettings::kindOf(key) == PerformanceSettings::ValueKind::Integer;
            // key and whole are captured by value because the locals are gone when the signal
            // arrives. Integer settings are rounded, not cut off, so 6.9999 becomes 7 and not 6,
            // and the cast to int gives the type shownNumber() looks for first.
            connect(row, &SettingSliderRow::valueChosen, this, [this, key, whole](double value) {
                if (whole)
                    updateSetting(key, static_cast<int>(std::lround(value)));
                else
                    updateSetting(key, value);
            });
            layout->addWidget(row);
            m_sliders.push_back({key, entry.fallback, whole, row});
        }
        if (withSwitches) {
            for (const SwitchRow& entry : kSwitches) {
                auto* row = new SettingSwitchRow(QString::fromUtf8(entry.title), QString::fromUtf8(entry.description), box);
                const QString key = QString::fromLatin1(entry.key);
                row->setObjectName(key);
                connect(row, &SettingSwitchRow::valueChosen, this,
                        [this, key](bool on) { updateSetting(key, on); });
                layout->addWidget(row);
                m_switches.push_back({key, row});
            }
        }
        return box;
    };
    bodyLayout->addWidget(buildSection(QStringLiteral("Concurrency Settings"), sliderSection(kConcurrencySliders, false)));
    bodyLayout->addWidget(buildSection(QStringLiteral("Image Processing"), sliderSection(kImageSliders, false)));
    bodyLayout->addWidget(buildSection(QStringLiteral("Timing Settings"), sliderSection(kTimingSliders, false)));
    bodyLayout->addWidget(buildSection(QStringLiteral("Advanced Settings"), sliderSection(kAdvancedSliders, true)));
    bodyLayout->addWidget(buildActions());
    bodyLayout->addStretch(1);

    auto* scroll = new QScrollArea(content);
    // Lets the body stretch with the viewport instead of keeping its own preferred width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleBar);
    layout->addWidget(scroll, 1);
    return content;
}

QWidget* PerformanceSettingsPage::buildModeSection()
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (const ModeRow& entry : kModeCards) {
        auto* card = new PerformanceModeCard(QString::fromUtf8(entry.title), QString::fromUtf8(entry.description),
                                             entry.icon, box);
        card->setObjectName(QStringLiteral("modeCard_") + core::performanceModeName(entry.mode));
        const PerformanceMode mode = entry.mode;
        connect(card, &PerformanceModeCard::chosen, this, [this, mode] { setPerformanceMode(mode); });
        m_modeCards[mode] = card;
        // Only Auto shares its line with a button; the other cards go straight into the column.
        if (mode != PerformanceMode::Auto) {
            layout->addWidget(card);
            continue;
        }
        m_refreshAutoButton = new QToolButton(box);
        m_refreshAutoButton->setObjectName(QStringLiteral("refreshAutoButton"));
        m_refreshAutoButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
        m_refreshAutoButton->setToolTip(QStringLiteral("Refresh auto mode settings"));
        m_refreshAutoButton->setAutoRaise(true);
        connect(m_refreshAutoButton, &QToolButton::clicked, this, [this] { refreshAutoMode(); });
        auto* autoRow = new QHBoxLayout;
        autoRow->addWidget(card, 1);
        autoRow->addWidget(m_refreshAutoButton, 0, Qt::AlignVCenter);
        layout->addLayout(autoRow);
    }
    return box;
}

QWidget* PerformanceSettingsPage::buildActions()
{
    auto* box = new QWidget;
    auto* testButton = new QPushButton(QStringLiteral("Test Settings"), box);
    testButton->setObjectName(QStringLiteral("testSettingsButton"));
    testButton->setProperty("outlined", true);
    connect(testButton, &QPushButton::clicked, this, [this] { testSettings(); });
    auto* resetButton = new QPushButton(QStringLiteral("Reset to Default"), box);
    resetButton->setObjectName(QStringLiteral("resetButton"));
    resetButton->setProperty("outlined", true);
    connect(resetButton, &QPushButton::clicked, this, [this] { resetToDefault(); });
    // This button and the one in the title bar both lead to saveSettings(). While nothing has
    // changed, render() disables this one and hides the other.
    m_saveChangesButton = new QPushButton(QStringLiteral("Save Changes"), box);
    m_saveChangesButton->setObjectName(QStringLiteral("saveChangesButton"));
    m_saveChangesButton->setDefault(true);
    connect(m_saveChangesButton, &QPushButton::clicked, this, [this] { saveSettings(); });

    auto* pair = new QHBoxLayout;
    pair->setSpacing(12);
    pair->addWidget(testButton, 1);
    pair->addWidget(resetButton, 1);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addLayout(pair);
    layout->addWidget(m_saveChangesButton);
    return box;
}

QWidget* PerformanceSettingsPage::buildSection(const QString& title, QWidget* body)
{
    auto* section = new QWidget;
    auto* frame = new QFrame(section);
    frame->setObjectName(QStringLiteral("sectionFrame"));
    // Before a double colon the compiler looks only for namespaces and types, so this finds the
    // style namespace although QWidget has a style() function.
    frame->setStyleSheet(style::sectionFrameSheet());
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(16, 12, 16, 12);
    frameLayout->addWidget(body);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(makeText(title, 16, QFont::DemiBold, core::AppColors::primaryText));
    layout->addWidget(frame);
    return section;
}

// Writes the whole state into the widgets, so callers change the members first and then call this.
// It goes through all rows and not just the changed one, because a mode choice or a load can
// replace all the values at once.
void PerformanceSettingsPage::render()
{
    m_stack->setCurrentIndex(m_isLoading ? 0 : 1);
    m_titleSaveButton->setVisible(m_hasChanges);
    m_saveChangesButton->setEnabled(m_hasChanges);
    for (const auto& [mode, card] : m_modeCards)
        card->setSelected(mode == m_currentMode);
    m_refreshAutoButton->setVisible(m_currentMode == PerformanceMode::Auto);
    for (const auto& slider : m_sliders)
        slider.row->setShownValue(shownNumber(m_settings, slider.key, slider.fallback));
    for (const auto& toggle : m_switches) {
        const auto value = m_settings ? m_settings->valueOf(toggle.key) : std::nullopt;
        // A switch is shown on while its value is absent. A value that is there has to be a bool,
        // otherwise std::get throws.
        toggle.row->setShownValue(value ? std::get<bool>(*value) : true);
    }
}

// Reads the settings and the mode while the loading indicator is shown. Both answers are in before
// either member is assigned, so a failure of the second read leaves the earlier pair together.
// After a failure the content still appears, with the fallbacks if nothing was loaded before.
QCoro::Task<void> PerformanceSettingsPage::loadSettings()
{
    const core::AsyncGuard guard(this);
    // Refers to the service itself and not to the member, so the second read does not go through
    // the page, which may have been destroyed during the first wait.
    auto& service = m_settingsService;
    m_isLoading = true;
    render();
    try {
        const PerformanceSettings settings = co_await service.getSettings();
        const PerformanceMode mode = co_await service.getPerformanceMode();
        if (!guard.stillCurrent())
            co_return;
        m_settings = settings;
        m_currentMode = mode;
    } catch (...) {
        console(QStringLiteral("Error loading settings: ") + core::errorText(std::current_exception()));
    }
    // Asked again because a caught error arrives here without having passed the check above.
    if (!guard.stillCurrent())
        co_return;
    m_isLoading = false;
    render();
}

void PerformanceSettingsPage::setPerformanceMode(PerformanceMode mode)
{
    // Has to come before applyAutoModeValues(), whose guard is made from this counter. Advancing
    // afterwards would make the answer to this very choice count as outdated.
    m_modeChoices.advance();
    m_currentMode = mode;
    m_hasChanges = true;
    // A preset replaces all the numbers, edits included. The mode is written into the settings as
    // well as into m_currentMode, so the two agree.
    if (const auto preset = core::modePresets().find(mode); preset != core::modePresets().end()) {
        m_settings = preset->second.copyWith({.performanceMode = mode});
    } else if (mode == PerformanceMode::Custom) {
        // Custom keeps the numbers on screen as a starting point and changes only the mode stored
        // with them; with nothing loaded there is nothing to relabel.
        if (m_settings)
            m_settings = m_settings->copyWith({.performanceMode = mode});
    } else {
        // Not awaited, so the render() below can show the new card as chosen beside the old
        // numbers until the answer arrives and renders again.
        applyAutoModeValues();
    }
    render();
}

// A failure is logged but not shown to the user; the chosen card stays selected and m_settings
// keeps the values it had.
QCoro::Task<void> PerformanceSettingsPage::applyAutoModeValues()
{
    const core::AsyncGuard guard(this, m_modeChoices);
    try {
        const PerformanceSettings settings = co_await m_settingsService.getEffectiveSettingsFor(PerformanceMode::Auto);
        if (!guard.stillCurrent())
            co_return;
        m_settings = settings;
        render();
    } catch (...) {
        console(QStringLiteral("Error applying auto mode settings: ") + core::errorText(std::current_exception()));
    }
}

// Fetches Auto's values again. This is no new choice, so m_modeChoices is not advanced here, but
// pressing a mode card during the wait advances it, and then the values and either message are
// dropped.
QCoro::Task<void> PerformanceSettingsPage::refreshAutoMode()
{
    if (m_currentMode != PerformanceMode::Auto)
        co_return;
    const core::AsyncGuard guard(this, m_modeChoices);
    try {
        const PerformanceSettings settings = co_await m_settingsService.getEffectiveSettingsFor(PerformanceMode::Auto);
        if (!guard.stillCurrent())
            co_return;
        m_settings = settings;
        render();
        showSuccess(QStringLiteral("Auto mode settings refreshed"));
    } catch (...) {
        if (guard.stillCurrent())
            showFailure(QStringLiteral("Error refreshing auto mode: ") + core::errorText(std::current_exception()));
    }
}

void PerformanceSettingsPage::updateSetting(const QString& key, PerformanceSettings::Value value)
{
    if (!m_settings)
        return;
    // withValue() hands back a changed set, so its result has to be assigned.
    m_settings = m_settings->withValue(key, value);
    m_hasChanges = true;
    render();
}

QCoro::Task<void> PerformanceSettingsPage::saveSettings()
{
    if (!m_settings)
        co_return;
    const core::AsyncGuard guard(this);
    // Copied before the first wait, so the settings and the mode that are written belong to the
    // same moment even if the user goes on editing.
    const PerformanceSettings settings = *m_settings;
    const PerformanceMode mode = m_currentMode;
    auto& service = m_settingsService;
    try {
        // If either write throws, m_hasChanges stays true and saving can be tried again. A failure
        // of the second leaves the settings written but not the mode.
        co_await service.saveSettings(settings);
        co_await service.savePerformanceMode(mode);
        service.clearCache();
        // Asked only now, so that a save once begun carries out both writes and clears the cache
        // even if the page has gone.
        if (!guard.stillCurrent())
            co_return;
        m_hasChanges = false;
        render();
        showSuccess(QStringLiteral("Settings saved successfully"));
    } catch (...) {
        // Logged whatever the guard says, since only the message bar needs the page.
        console(QStringLiteral("💾 Error saving settings: ") + core::errorText(std::current_exception()));
        if (guard.stillCurrent())
            showFailure(QStringLiteral("Error saving settings: ") + core::errorText(std::current_exception()));
    }
}

QCoro::Task<void> PerformanceSettingsPage::resetToDefault()
{
    const core::AsyncGuard guard(this);
    try {
        co_await m_settingsService.resetToDefault();
        if (!guard.stillCurrent())
            co_return;
        // Reads the values back from the service, so the page shows what the service now answers
        // and needs no defaults of its own. The guard is asked again afterwards because this is a
        // further wait.
        co_await loadSettings();
        if (!guard.stillCurrent())
            co_return;
        showSuccess(QStringLiteral("Settings reset to default"));
    } catch (...) {
        if (guard.stillCurrent())
            showFailure(QStringLiteral("Error resetting settings: ") + core::errorText(std::current_exception()));
    }
}

QCoro::Task<void> PerformanceSettingsPage::testSettings()
{
    const core::AsyncGuard guard(this);
    try {
        // Nothing of the page is passed along, so edits that have not been saved are not handed to
        // the test.
        co_await m_settingsService.testSettings();
        if (guard.stillCurrent())
            showSuccess(QStringLiteral("Settings test completed - check console for output"));
    } catch (...) {
        if (guard.stillCurrent())
            showFailure(QStringLiteral("Error testing settings: ") + core::errorText(std::current_exception()));
    }
}

void PerformanceSettingsPage::showSuccess(const QString& message)
{
    core::showSuccessSnackBar(this, message);
}

void PerformanceSettingsPage::showFailure(const QString& message)
{
    core::showFailureSnackBar(this, message);
}

} // namespace kv::settings
