// One album on the album page: title row with the relative date and the menu, description, page
// strip, page count with the status chip, and "Add Pages" beside the button of its status. A
// card is made once per album id and updated in place; it fades in when first shown.
#pragma once

#include "core/utils/date_time.h"
#include "features/digital_album/domain/entities/digital_album_entity.h"
#include "features/digital_album/presentation/widgets/album_view_rules.h"

#include <QFrame>

class QLabel;
class QMenu;
class QPushButton;

namespace kv::digital_album {

class AlbumPageStrip;

class AlbumCard : public QFrame {
    Q_OBJECT
public:
    explicit AlbumCard(QWidget* parent = nullptr);

    // `generationRunning`: a generation of this album runs in this process.
    void setAlbum(const DigitalAlbumEntity& album, bool narrow, bool generationRunning, const core::DateTime& now);
    const DigitalAlbumEntity& album() const { return m_album; }

    // The menu's entries as the card offers them now.
    QList<MenuEntry> menuEntries() const { return m_menu; }
    // The labels of the visible action buttons, left to right.
    QStringList buttonLabels() const;
    QPushButton* addPagesButton() const { return m_addPages; }
    QPushButton* statusButton() const;
    QPushButton* menuButton() const { return m_menuButton; }
    // The album menu as the menu button opens it; deletes itself when closed.
    QMenu* makeMenu();
    AlbumPageStrip* strip() const { return m_strip; }
    QString dateText() const;
    QString countText() const;
    QString chipText() const;

Q_SIGNALS:
    // A menu value ("view", "add_pages", ...) or a button's ("add_pages", "generate", "regenerate").
    void actionRequested(const QString& value);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void openMenu();
    void elideDescription();
    void setChip(AlbumStatus status);

    DigitalAlbumEntity m_album;
    QList<MenuEntry> m_menu;
    bool m_faded = false;
    bool m_shown = false;
    bool m_narrow = false;
    bool m_generationRunning = false;
    QLabel* m_name;
    QLabel* m_date;
    QLabel* m_description;
    QPushButton* m_menuButton;
    AlbumPageStrip* m_strip;
    QLabel* m_count;
    QLabel* m_chip;
    QPushButton* m_addPages;
    QPushButton* m_generate;
    QPushButton* m_generating;
    QPushButton* m_regenerate;
};

} // namespace kv::digital_album
