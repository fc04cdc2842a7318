// A picture named by a stored address, drawn cropped to fill the widget. Only http(s)
// addresses are loaded, through the shared image cache at the widget's size; without an
// address, or when it cannot be loaded, the widget draws its placeholder instead.
#pragma once

#include "core/widgets/painted_icons.h"

#include <QWidget>

#include <optional>

class QTimer;

namespace kv::portfolio {

class NetworkPicture : public QWidget {
    Q_OBJECT
public:
    explicit NetworkPicture(QWidget* parent = nullptr);

    void setUrl(const std::optional<QString>& url);
    // Drawn without an address: an icon and an optional line below it.
    void setPlaceholder(core::Glyph glyph, const QString& line = {});
    // Drawn when the address cannot be loaded.
    void setBrokenLook(core::Glyph glyph, const QString& line = {});
    // A turning ring and `line` in place of everything else.
    void setBusy(bool busy, const QString& line = {});
    bool isBusy() const { return m_busy; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Look {
        core::Glyph glyph;
        QString line;
    };
    void paintLook(QPainter& painter, const Look& look);

    std::optional<QString> m_url;
    Look m_placeholder{core::Glyph::AddPhoto, {}};
    Look m_broken{core::Glyph::BrokenImage, {}};
    static constexpr int kRadius = 8;
    bool m_busy = false;
    QString m_busyLine;
    int m_angle = 0;
    QTimer* m_spin;
};

} // namespace kv::portfolio
