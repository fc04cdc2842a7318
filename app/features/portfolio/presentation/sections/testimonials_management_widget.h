// The "Testimonials" section: client testimonials as cards with avatar and stars, added,
// edited and deleted in dialogs. A change is built on the portfolio as the container holds it
// and applied to the testimonial with the same id.
#pragma once

#include "features/portfolio/presentation/sections/item_list_section.h"

namespace kv::portfolio {

class SectionFormDialog;

// Five stars; star i is filled while i < rating.
QWidget* buildStarRating(int64_t rating, QWidget* parent);
// The avatar's letter: the name's first character upper case, "?" for an empty name.
QString avatarInitial(const QString& clientName);
// "title at company", either alone, or empty.
QString clientLine(const std::optional<QString>& title, const std::optional<QString>& company);

class TestimonialsManagementWidget : public ItemListSection {
    Q_OBJECT
public:
    TestimonialsManagementWidget(const SectionInputs& inputs, QWidget* parent = nullptr);

    void setInputs(const SectionInputs& inputs) override;
    const QList<PortfolioTestimonial>& workingList() const { return m_testimonials.items; }

    SectionFormDialog* showTestimonialDialog(std::optional<int> index = std::nullopt);
    bool saveTestimonial(const QString& clientName, const std::optional<QString>& title,
                         const std::optional<QString>& company, const QString& text, int64_t rating,
                         std::optional<int> index);
    void deleteTestimonial(int index);
    bool performDeleteTestimonial(int index);

protected:
    int itemCount() const override { return int(m_testimonials.items.size()); }
    QWidget* buildCard(int index, QWidget* parent) override;
    void openAddDialog() override { showTestimonialDialog(); }
    void reloadFrom(const PortfolioEntity& stored) override;

private:
    WorkingList<PortfolioTestimonial> m_testimonials;
};

} // namespace kv::portfolio
