// The screen of "/performance-settings": choose a mode, tune the numbers and switches, then
// save, reset or run the settings self-test. Edits stay in memory until saved.
#pragma once

#include "core/bloc/bloc.h"
#include "core/models/performance_settings.h"

#include <QCoroTask>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QPushButton;
class QStackedLayout;
class QToolButton;

namespace kv::core {
class PerformanceSettingsService;
}

namespace kv::settings {

class PerformanceModeCard;
class SettingSliderRow;
class SettingSwitchRow;

class PerformanceSettingsPage : public QWidget {
    Q_OBJECT

public:
    explicit PerformanceSettingsPage(QWidget* parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    bool hasChanges() const { return m_hasChanges; }
    core::PerformanceMode currentMode() const { return m_currentMode; }
    const std::optional<core::PerformanceSettings>& editedSettings() const { return m_settings; }

private:
    struct SliderBinding {
        QString key;
        double fallback;
        bool whole;
        SettingSliderRow* row;
    };
    struct SwitchBinding {
        QString key;
        SettingSwitchRow* row;
    };

    QWidget* buildContent();
    QWidget* buildModeSection();
    QWidget* buildActions();
    QWidget* buildSection(const QString& title, QWidget* body);
    void render();

    QCoro::Task<void> loadSettings();
    void setPerformanceMode(core::PerformanceMode mode);
    // Auto's numbers, applied only if Auto is still the choice they were asked for.
    QCoro::Task<void> applyAutoModeValues();
    QCoro::Task<void> refreshAutoMode();
    void updateSetting(const QString& key, core::PerformanceSettings::Value value);
    QCoro::Task<void> saveSettings();
    QCoro::Task<void> resetToDefault();
    QCoro::Task<void> testSettings();

    void showSuccess(const QString& message);
    void showFailure(const QString& message);

    core::PerformanceSettingsService& m_settingsService;
    std::optional<core::PerformanceSettings> m_settings;
    core::PerformanceMode m_currentMode = core::PerformanceMode::Auto;
    bool m_isLoading = true;
    bool m_hasChanges = false;
    // Counts mode choices: an answer asked for under an earlier choice is dropped.
    core::Generation m_modeChoices;

    QStackedLayout* m_stack = nullptr;
    QPushButton* m_titleSaveButton = nullptr;
    QPushButton* m_saveChangesButton = nullptr;
    QToolButton* m_refreshAutoButton = nullptr;
    std::map<core::PerformanceMode, PerformanceModeCard*> m_modeCards;
    std::vector<SliderBinding> m_sliders;
    std::vector<SwitchBinding> m_switches;
};

} // namespace kv::settings
