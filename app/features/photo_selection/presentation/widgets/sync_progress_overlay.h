// Covers the raw panel's grid area while an operation runs: black at 80 %, and a card with what
// runs and the file being handled, the overall progress, the Compression, Upload and Skipped
// sections of a sync run, and the time remaining. It keeps nothing: each data state sets it
// afresh, and its bars glide to their new fill (a bar coming into view starts at its fill).
#pragma once

#include "core/widgets/painted_icons.h"
#include "features/photo_selection/presentation/bloc/photo_selection_state.h"

#include <QWidget>

#include <array>
#include <optional>

class QFrame;
class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace kv::photo_selection {

class AnimatedBar;

class SyncProgressOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOverallAnimationMs = 400;
    static constexpr int kSectionAnimationMs = 300;

    explicit SyncProgressOverlay(QWidget* area);

    void showProgress(const PhotoSelectionData& data);

    // 500 wide, or 90 % of the window below a width of 768.
    static int cardWidthFor(int windowWidth);
    // The progress as a whole percentage ("46%"); none when it is not a finite number.
    static std::optional<QString> percentText(std::optional<double> progress);

    enum class Section { Compression, Upload, Skipped };
    struct SectionLook {
        bool shown = false;
        QString count;
        double fill = 0;
    };
    SectionLook section(Section section) const;
    QString labelText() const;
    std::optional<QString> currentFile() const;
    // None while the overall block is hidden.
    std::optional<QString> percent() const;
    double overallFill() const;
    std::optional<QString> timeRemaining() const;
    int cardWidth() const;
    bool isCompact() const { return m_compact; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct SectionRow {
        QWidget* box = nullptr;
        QLabel* icon = nullptr;
        QLabel* title = nullptr;
        QLabel* count = nullptr;
        AnimatedBar* bar = nullptr;
        core::Glyph glyph{};
        QColor color;
    };

    // The overall line (title and percentage) above its bar.
    void layOutOverall();
    // The tinted chip with the clock and the time remaining.
    void styleTimeChip();
    // The card in its scroll area: heading, current file, overall, the sections and the chip.
    void layOutCard(QHBoxLayout* heading);
    SectionRow buildSection(const QString& title, core::Glyph glyph, const QColor& color);
    // A row or overlay that was hidden (arriving) shows its fill at once; a shown one glides.
    static void showSection(SectionRow& row, std::optional<int> done, std::optional<int> total, bool arriving);
    static void moveBar(AnimatedBar* bar, double fill, bool arriving);
    void applySizes(bool compact);
    // What the card's size depends on: the area, the window's width, the parts shown, the one text
    // that wraps and the heading's lines (a file name may hold a line break). Counts, percentages
    // and the time remaining never change it.
    struct CardShape {
        QSize area;
        int windowWidth = 0;
        std::array<bool, 6> shown{};
        QString currentFile;
        qsizetype headingBreaks = 0;
        bool operator==(const CardShape&) const = default;
    };
    CardShape cardShape() const;
    void fitCard();

    QFrame* m_card;
    QScrollArea* m_cardScroll;
    QLabel* m_syncIcon;
    QLabel* m_label;
    QLabel* m_current;
    QWidget* m_overall;
    QLabel* m_overallTitle;
    QLabel* m_percent;
    AnimatedBar* m_overallBar;
    std::array<SectionRow, 3> m_sections;
    QFrame* m_chip;
    QLabel* m_clock;
    QLabel* m_remaining;
    bool m_compact = false;
    bool m_sized = false;
    std::optional<CardShape> m_fitted;
};

} // namespace kv::photo_selection
