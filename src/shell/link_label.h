#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace lectora {

// A label that draws its text with a shadow, shows itself in the link colour while the
// mouse is over it and opens its text as a URL when clicked.
class TASLink : public QWidget
{
    Q_OBJECT
public:
    enum TShadowPosition { spLeftTop, spLeftBottom, spRightBottom, spRightTop };
    enum TURLType { utFile, utFtp, utGopher, utHttp, utHttps, utMailto, utNews, utTelnet, utWais };
    enum TTextLayout { tlTop, tlCenter, tlBottom };

    explicit TASLink(QWidget *parent = nullptr);

    void setCaption(const QString &caption);
    void setAutoSize(bool on);
    void setFontColor(const QColor &color);
    void setLinkColor(const QColor &color) { m_linkColor = color; }
    void setURLEnabled(bool on) { m_urlEnabled = on; }
    void setURLTypeAdd(bool on) { m_urlTypeAdd = on; }
    void setURLType(TURLType type) { m_urlType = type; }

    // What a click opens: the caption, with the scheme of the URL type in front when
    // URLTypeAdd is on; empty when the caption is empty or links are off.
    QString linkTarget() const;
    // The colour the text is drawn in now (the link colour while hovered).
    QColor currentTextColor() const { return m_hovered ? m_linkColor : m_fontColor; }

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    QString shownText() const;
    int textFlags() const;
    void adjustSize();

    QString m_caption;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_autoSize = true;
    TTextLayout m_layout = tlTop;
    QColor m_shadowColor;
    int m_shadowSize = 1;
    TShadowPosition m_shadowPos = spLeftTop;
    bool m_showAccelChar = true;
    bool m_transparent = true;
    bool m_wordWrap = false;
    QColor m_fontColor;
    QColor m_linkColor = Qt::blue;
    bool m_urlEnabled = true;
    bool m_urlTypeAdd = true;
    TURLType m_urlType = utMailto;
    QPointer<QWidget> m_focusControl;
    bool m_hovered = false;
    int m_shortcutId = 0;
};

} // namespace lectora
