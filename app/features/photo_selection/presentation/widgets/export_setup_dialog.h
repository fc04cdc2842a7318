// Exports the client's picks to a folder the user chooses. It keeps nothing of an export itself:
// each state of the container sets its folder field and picks what it shows (the folder form, a
// spinner while the copy runs, or the result) and what its two buttons say. A click outside does
// not close it; "Cancel" and "Close" do, and send nothing.
#pragma once

#include "core/widgets/dialog_overlay.h"
#include "features/photo_selection/presentation/bloc/photo_selection_state.h"

#include <QCoroTask>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace kv::photo_selection {

class ExportSetupDialog : public core::DialogOverlay {
    Q_OBJECT
public:
    explicit ExportSetupDialog(QWidget* anchor);

    static ExportSetupDialog* showOver(QWidget* anchor);

    enum class Content { Waiting, Form, Exporting, Result };
    Content content() const;
    QLineEdit* folderField() const { return m_folder; }
    QPushButton* folderButton() const { return m_pickFolder; }
    QPushButton* leftButton() const { return m_left; }
    QPushButton* rightButton() const { return m_right; }
    QString resultText() const;

private:
    // The line that asks for a folder, the read-only folder field and its folder button.
    QWidget* buildFolderForm();
    // Cancel (later Close) and Export, at the end of the row.
    QHBoxLayout* buildButtons();
    void render(const PhotoSelectionState& state);
    void confirm();
    QCoro::Task<void> pickFolder();

    QWidget* m_waiting;
    QWidget* m_dialog;
    QStackedLayout* m_body = nullptr;
    QLineEdit* m_folder = nullptr;
    QPushButton* m_pickFolder = nullptr;
    QLabel* m_result = nullptr;
    QPushButton* m_left = nullptr;
    QPushButton* m_right = nullptr;
};

} // namespace kv::photo_selection
