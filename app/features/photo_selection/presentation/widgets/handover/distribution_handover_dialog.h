// "Add to Distribution": asks before the picked files go to the project's distribution.
#pragma once

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QPushButton;

namespace kv::core {
class DialogOverlay;
}

namespace kv::photo_selection::handover {

class DistributionHandOverDialog : public QWidget {
    Q_OBJECT
public:
    // Opens over the window of `anchor`; a click outside closes it.
    static DistributionHandOverDialog* open(QWidget* anchor);

    void closeDialog();
    QPushButton* uploadButton() const { return m_upload; }
    QPushButton* cancelButton() const { return m_cancel; }

Q_SIGNALS:
    // "Upload to Distribution" was pressed; the dialog stays until the run closes it.
    void uploadRequested();

private:
    explicit DistributionHandOverDialog(QWidget* parent);
    // The mark, the two titles and the close button.
    QHBoxLayout* buildHeader();
    // The box that says what the upload does.
    QWidget* buildInfo();
    // Cancel and "Upload to Distribution", at the end of the row.
    QHBoxLayout* buildButtons();

    QPointer<core::DialogOverlay> m_overlay;
    QPushButton* m_upload = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace kv::photo_selection::handover
