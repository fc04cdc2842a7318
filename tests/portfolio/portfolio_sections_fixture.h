// Section tests: a stored portfolio of a signed-in user, loaded into the registry's container
// and opened in the editor through its route, with one of its sections shown.
#pragma once

#include "portfolio_pages_fixture.h"

#include "features/portfolio/data/models/portfolio_models.h"
#include "features/portfolio/presentation/sections/section_form_dialog.h"
#include "features/portfolio/presentation/widgets/section_host.h"

#include <QChildEvent>
#include <QPushButton>

namespace kv::test {

// Every snack bar the window shows, with its colour, also those a later one replaced.
class SnackBarLog : public QObject {
public:
    explicit SnackBarLog(QWidget* window) { window->installEventFilter(this); }
    QStringList texts;
    QStringList looks;
    bool showed(const QString& text, const QColor& colour) const
    {
        for (int i = 0; i < texts.size(); ++i) {
            if (texts[i] == text && looks[i].contains(colour.name()))
                return true;
        }
        return false;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ChildPolished)
            return false;
        auto* bar = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
        if (bar && bar->objectName() == QLatin1String("snackBar")) {
            auto* label = bar->findChild<QLabel*>(QStringLiteral("snackBarMessage"));
            texts << (label ? label->text() : QString());
            looks << bar->styleSheet();
        }
        return false;
    }
};

class PortfolioSectionsTest : public PortfolioPagesTest {
protected:
    // Signs in, stores `given` (or `storedVersion` when given) for the user, loads the container
    // and opens the editor on `given`.
    portfolio::PortfolioEntity openStored(portfolio::PortfolioEntity given,
                                          std::optional<portfolio::PortfolioEntity> storedVersion = std::nullopt)
    {
        userId = signIn();
        storePortfolio(storedVersion.value_or(given), userId);
        loadPortfolios();
        core::AppRouter::go(QStringLiteral("/portfolio/editor"), given);
        editor = qobject_cast<portfolio::PortfolioEditorPage*>(core::AppRouter::router().currentPage());
        EXPECT_NE(editor, nullptr);
        return given;
    }
    void loadPortfolios()
    {
        QWidget sender;
        bloc().add(portfolio::LoadPortfolios{core::ViewContext{&sender}});
        EXPECT_TRUE(waitFor([&] { return std::holds_alternative<portfolio::PortfoliosLoaded>(bloc().state()); }));
    }
    template <class Section>
    Section* show(portfolio::EditorSection section)
    {
        editor->selectSection(section);
        auto* shown = qobject_cast<Section*>(editor->sectionHost()->current());
        EXPECT_NE(shown, nullptr);
        return shown;
    }
    // The section shown now (the editor builds it afresh when its list changes).
    template <class Section>
    Section* current() const
    {
        return qobject_cast<Section*>(editor->sectionHost()->current());
    }
    portfolio::PortfolioEntity storedNow(const QString& id) const
    {
        return portfolio::PortfolioModel::fromMap(storedFields(id));
    }
    // Waits until the container is idle again after a request.
    bool waitForIdle()
    {
        return waitFor([&] { return portfolio::portfoliosOf(bloc().state()) != nullptr; });
    }
    // The open form dialog of that name, or null.
    template <class Dialog = portfolio::SectionFormDialog>
    Dialog* dialogNamed(const QString& name) const
    {
        const auto dialogs = window.findChildren<Dialog*>(name);
        for (Dialog* d : dialogs) {
            if (d->isVisible())
                return d;
        }
        return nullptr;
    }
    static portfolio::FormTextField* field(QWidget* dialog, const QString& name)
    {
        return dialog->findChild<portfolio::FormTextField*>(name);
    }

    QString userId;
    portfolio::PortfolioEditorPage* editor = nullptr;
    SnackBarLog snackBars{&window};
};

} // namespace kv::test
