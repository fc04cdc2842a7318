// The preview of a local picture: a dismissible dialog at most 700 wide and three quarters of
// the window high, kept 16 from the window's sides and 32 from its top and bottom. The picture
// is decoded at the dialog's size off the UI thread.
#pragma once

#include "features/photo_selection/data/models/local_object_model.h"

#include <QColor>

class QWidget;

namespace kv::core {
class DialogOverlay;
}

namespace kv::photo_selection {

class FilePreviewDialog {
public:
    static core::DialogOverlay* showOver(QWidget* anchor, const LocalObjectEntity& node, const QColor& iconColor);
};

} // namespace kv::photo_selection
