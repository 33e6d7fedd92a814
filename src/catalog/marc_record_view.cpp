/*
 * Builds a new page of labels for one catalogue row from the layout that buildMarcDisplay
 * computes, places each label at its given position and sizes the page to the labels' extent. The
 * new page then replaces the one the scroll area held, and the old page is deleted.
 */
#include "marc_record_view.h"

#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QWidget>

namespace lectora {

void ShowMarcRecord(const CatalogRow &row, const QStringList &tags, const QStringList &subfields,
    QScrollArea *panel, const QDateTime &now)
{
    const MarcDisplay display = buildMarcDisplay(row, tags, subfields, now);

    // A fresh page per record: the old one and all its labels go with it.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("MarcPage"));
    int right = 0;
    int bottom = 0;
    for (const MarcDisplayLabel &item : display.labels) {
        auto *label = new QLabel(item.text, page);
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (item.isTag) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, Qt::blue);
            label->setPalette(palette);
        }
        label->adjustSize();
        label->move(item.left, item.top);
        right = qMax(right, item.left + label->width());
        // Each line counts at least 24 pixels high, so a short or empty label still adds its
        // line's height to the page.
        bottom = qMax(bottom, item.top + qMax(label->height(), 24));
    }
    page->resize(right + 35, bottom);
    page->setMinimumSize(page->size());

    // takeWidget hands back the old page, which is deleted here. setWidget then takes the new
    // page, and resizing is off so the page keeps the size computed above.
    delete panel->takeWidget();
    panel->setWidgetResizable(false);
    panel->setWidget(page);
}

} // namespace lectora
