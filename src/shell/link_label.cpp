/*
 * Draws a clickable caption with an offset shadow, sizing itself to the text while auto-size is
 * on, and turns a left click into the clicked signal plus an attempt to open the caption as a URL.
 * setCaption, font changes and setAutoSize go through adjustSize, which resizes from sizeHint.
 * sizeHint and paintEvent both measure shownText with the same textFlags, so the measured size
 * fits the drawn text. The caption's mnemonic is grabbed as a shortcut that moves focus to the
 * focus control.
 */
#include "link_label.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <QUrl>

namespace lectora {

namespace {

// Maps a URL type to the prefix put before the caption; the empty return after the switch only
// covers a value outside the enum.
QString schemeOf(TASLink::TURLType type)
{
    switch (type) {
    case TASLink::utFile:
        return QStringLiteral("file://");
    case TASLink::utFtp:
        return QStringLiteral("ftp://");
    case TASLink::utGopher:
        return QStringLiteral("gopher://");
    case TASLink::utHttp:
        return QStringLiteral("http://");
    case TASLink::utHttps:
        return QStringLiteral("https://");
    case TASLink::utMailto:
        return QStringLiteral("mailto:");
    case TASLink::utNews:
        return QStringLiteral("news:");
    case TASLink::utTelnet:
        return QStringLiteral("telnet:");
    case TASLink::utWais:
        return QStringLiteral("wais:");
    }
    return {};
}

constexpr int kMargin = 1;

} // namespace

TASLink::TASLink(QWidget *parent)
    : QWidget(parent)
    , m_shadowColor(palette().color(QPalette::Light))
    , m_fontColor(palette().color(QPalette::WindowText))
{
    setCursor(Qt::PointingHandCursor);
    resize(65, 17);
}

void TASLink::setCaption(const QString &caption)
{
    m_caption = caption;
    // The old caption's mnemonic is released first so only the current caption's accelerator stays
    // grabbed; without an accelerator, or with accelerators off, the id stays 0, meaning none.
    if (m_shortcutId)
        releaseShortcut(m_shortcutId);
    m_shortcutId = 0;
    if (m_showAccelChar) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
        if (!mnemonic.isEmpty())
            m_shortcutId = grabShortcut(mnemonic);
    }
    adjustSize();
    update();
}

void TASLink::setAutoSize(bool on)
{
    m_autoSize = on;
    adjustSize();
}

void TASLink::setFontColor(const QColor &color)
{
    m_fontColor = color;
    update();
}

QString TASLink::linkTarget() const
{
    if (m_caption.isEmpty() || !m_urlEnabled)
        return {};
    return m_urlTypeAdd ? schemeOf(m_urlType) + m_caption : m_caption;
}

QString TASLink::shownText() const
{
    QString text = m_caption;
    if (m_showAccelChar) {
        // "&&" stands for one "&"; a single "&" marks the accelerator and is not drawn.
        text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
        text.remove(QLatin1Char('&'));
        text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    }
    // An empty caption is measured and drawn as one space, so an auto-sized label keeps a line's
    // height.
    if (text.isEmpty())
        text = QStringLiteral(" ");
    return text;
}

int TASLink::textFlags() const
{
    int flags = int(m_alignment & Qt::AlignHorizontal_Mask);
    if (m_wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

QSize TASLink::sizeHint() const
{
    // Unwrapped text is measured in a 10000-pixel-wide box so it stays on one line; wrapped text
    // uses the current inner width, at least 1. The shadow size is added to both dimensions
    // because the shadow shifts the text by that much.
    const int wrapWidth = m_wordWrap ? qMax(width() - 2 * kMargin, 1) : 10000;
    const QRect r
        = fontMetrics().boundingRect(QRect(0, 0, wrapWidth, 10000), textFlags(), shownText());
    return QSize(r.width() + 2 * kMargin + m_shadowSize, r.height() + 2 * kMargin + m_shadowSize);
}

void TASLink::adjustSize()
{
    if (!m_autoSize)
        return;
    const QSize size = sizeHint();
    // A right-aligned label keeps its right edge.
    if (m_alignment & Qt::AlignRight)
        setGeometry(geometry().right() + 1 - size.width(), y(), size.width(), size.height());
    else
        resize(size);
}

void TASLink::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_transparent)
        p.fillRect(rect(), palette().color(QPalette::Window));

    QRect area = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const QString text = shownText();
    // For centre or bottom layout the text moves down by half or all of the spare height; e.g. an
    // area 30 high with text 14 high moves 8 or 16 pixels.
    if (m_layout != tlTop) {
        const QRect measured = p.fontMetrics().boundingRect(area, textFlags(), text);
        const int room = area.height() - measured.height();
        area.translate(0, m_layout == tlBottom ? room : room / 2);
    }

    QColor textColor = currentTextColor();
    QColor shadow = m_shadowColor;
    int size = m_shadowSize;
    TShadowPosition pos = m_shadowPos;
    // A disabled label is always drawn embossed: even with shadow size 0 it gets a 1-pixel shadow
    // to the lower right in the palette's Light colour.
    if (!isEnabled()) {
        textColor = palette().color(QPalette::Disabled, QPalette::WindowText);
        shadow = palette().color(QPalette::Light);
        if (size == 0) {
            size = 1;
            pos = spRightBottom;
        }
    }

    QPoint textOffset;
    QPoint shadowOffset;
    // Text and shadow are offset against each other; for spLeftTop the text moves down and right
    // by the size, so the shadow, left at the origin, sits up and left of it.
    switch (pos) {
    case spLeftTop:
        textOffset = QPoint(size, size);
        break;
    case spLeftBottom:
        textOffset = QPoint(size, 0);
        shadowOffset = QPoint(0, size);
        break;
    case spRightBottom:
        shadowOffset = QPoint(size, size);
        break;
    case spRightTop:
        textOffset = QPoint(0, size);
        shadowOffset = QPoint(size, 0);
        break;
    }
    if (size > 0) {
        p.setPen(shadow);
        p.drawText(area.translated(shadowOffset), textFlags(), text);
    }
    p.setPen(textColor);
    p.drawText(area.translated(textOffset), textFlags(), text);
}

void TASLink::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void TASLink::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void TASLink::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the widget does nothing, so pressing and then moving off the label cancels
    // the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    emit clicked();
    const QString target = linkTarget();
    if (!target.isEmpty())
        QDesktopServices::openUrl(QUrl(target));
    update();
}

void TASLink::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        adjustSize();
    QWidget::changeEvent(event);
}

bool TASLink::event(QEvent *event)
{
    if (event->type() == QEvent::Shortcut) {
        auto *shortcut = static_cast<QShortcutEvent *>(event);
        // The mnemonic acts only when it is this label's own shortcut and the focus control still
        // exists (the QPointer is cleared when that widget is deleted), is enabled and accepts
        // focus; otherwise QWidget handles the event.
        if (shortcut->shortcutId() == m_shortcutId && m_focusControl && isEnabled()
            && m_focusControl->focusPolicy() != Qt::NoFocus && m_focusControl->isEnabled()) {
            m_focusControl->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace lectora
