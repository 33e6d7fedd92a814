#pragma once

// The card report: one printed card per row, ten text lines from a pool at fixed places,
// the call number in the top left corner and "转次片" on every card of a record but its
// last. The geometry is a CardForm, so book and periodical cards share the machinery.

#include "platform/report/report.h"
#include "printing/card_text.h"

#include <QFont>
#include <QList>
#include <QSizeF>

namespace lectora::printing {

// The design of one card form, in report units (1/96 inch) unless named in millimetres.
struct CardForm
{
    QString name; // the form's name, for tests and dumps
    QSizeF paperMm; // the card-sized page kept with the "Default" paper
    QMarginsF marginsMm; // left, top, right, bottom
    qreal bandHeight = 262;
    bool newPagePerCard = true; // else cards follow one another on the page
    qreal cornerLeft = 32;
    QList<qreal> cornerTops; // one per corner label
    QFont cornerFont; // also that of "转次片"
    QFont lineFont;
    qreal textLeft = 110;
    qreal holdingsIndent = 15; // holdings lines start this far right of the page margin
    qreal lineWidth = 824;
    int lineBytes = 52; // the widest line of its paragraphs, in GBK bytes
    qreal lineHeight = 81;
    qreal lineStep = 20; // line r of a card stands at top lineStep * r
    QPointF continuationAt { 400, 230 };
};

// The three book card forms.
CardForm bookCardForm(BookCardKind kind);
// The periodical card form: cards one below the other on an A4 page.
CardForm periodicalCardForm();

// The page choices of the card print settings that replace the form's own.
struct CardPageChoice
{
    int paperIndex = report::Paper::Default; // the print dialogs' paper list
    QSizeF customMm; // with the custom paper
    qreal topMarginMm = 5;
    qreal leftMarginMm = 5;
    report::Orientation orientation = report::Orientation::Portrait;
    qreal spacing = 0; // report units added to the card band's height (may be negative)
};

// The continuation mark of every card of a record but the last.
inline const QString kContinuationText = QStringLiteral("转次片");

// The rows of the card report: one per card, with the corner labels C1.., the lines L1 to
// L10 (text and tracings) and H1 to H10 (holdings), the continuation mark ZCP, and the
// record (from 0) and card (from 1) it belongs to.
report::TableRows cardRows(const QList<CardText> &records);

// The report over cardRows() for `form` with the page choices applied.
report::Report cardReport(const CardForm &form, const CardPageChoice &page);

// The room one card's print needs, in report units: the widest line the paragraphs can
// give (a full line of Chinese text or of barcode digits), "转次片" and the tenth line.
QSizeF cardContentSize(const CardForm &form, const CardPageChoice &page);
// The note the card print dialog shows when a card does not fit the printable part of
// the chosen paper, or empty when it prints whole.
QString cardFitWarning(const CardForm &form, const CardPageChoice &page);

// Lays out the cards of `records`.
report::Document layoutCards(
    const CardForm &form, const CardPageChoice &page, const QList<CardText> &records);

} // namespace lectora::printing
