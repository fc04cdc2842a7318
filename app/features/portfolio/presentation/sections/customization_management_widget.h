// The "Customization" section: the portfolio's layout, colours, typography and display
// switches. Every change goes to the editor as its new theme; "Save Customization" stores the
// theme at once.
#pragma once

#include "features/portfolio/presentation/widgets/editor_sections.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace kv::portfolio {

class CustomizationManagementWidget : public PortfolioSectionView {
    Q_OBJECT
public:
    CustomizationManagementWidget(const SectionInputs& inputs, QWidget* parent = nullptr);

    void setInputs(const SectionInputs& inputs) override;

    void chooseLayout(PortfolioLayout layout);
    void chooseColorScheme(PortfolioColorScheme scheme);
    void chooseFontFamily(const QString& family);
    void chooseFontSize(double size);
    void chooseCustomColour(bool primary, const QString& digits);
    enum class Switch { Logo, ContactInfo, SocialLinks };
    void setSwitch(Switch which, bool on);
    // Opens the palette for the primary or the secondary colour.
    QWidget* showColorPickerDialog(bool primary);
    // False when the portfolio was not found (nothing sent).
    bool saveCustomization();

    QWidget* customColoursPanel() const { return m_customPanel; }
    QSlider* fontSizeSlider() const { return m_slider; }
    QComboBox* fontFamilyField() const { return m_family; }
    QLabel* fontSizeText() const { return m_sizeText; }

private:
    void initializeTheme(const PortfolioTheme& theme);
    void updateTheme();
    // The theme from the current selections; `keepUnset` keeps the current theme's custom colours
    // and family where the selection has none.
    PortfolioTheme themeFromSelections(bool keepUnset) const;
    void redraw();
    QWidget* buildChoicePanel(const QString& title, const QString& line, QVBoxLayout** rows);

    QString m_portfolioId;
    std::function<void(const PortfolioTheme&)> m_themeChanged;
    PortfolioTheme m_inputTheme;
    PortfolioTheme m_currentTheme;
    PortfolioLayout m_layout{};
    PortfolioColorScheme m_scheme{};
    bool m_showLogo = true;
    bool m_showContactInfo = true;
    bool m_showSocialLinks = true;
    std::optional<QString> m_fontFamily;
    double m_fontSize = 16;
    // A stored size or family that the section cannot show stays until the user changes it.
    bool m_fontSizeChosen = false;
    bool m_fontFamilyChosen = false;
    std::optional<QString> m_primary;
    std::optional<QString> m_secondary;

    QList<QWidget*> m_layoutRows;
    QList<QWidget*> m_schemeRows;
    QWidget* m_customPanel = nullptr;
    QWidget* m_primaryField = nullptr;
    QWidget* m_secondaryField = nullptr;
    QComboBox* m_family = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_sizeText = nullptr;
    QList<QCheckBox*> m_switches;
    bool m_redrawing = false;
};

} // namespace kv::portfolio
