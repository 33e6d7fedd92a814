#pragma once

// Reads a PDF back with poppler's tools, as an independent judge of what was printed:
// the words with their boxes (pdftotext -bbox) and a page as pixels (pdftoppm).

#include "outside_tools.h"

#include <QImage>
#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QTemporaryDir>

namespace lectora::test {

struct PdfWord
{
    QString text;
    QRectF box; // points from the page's top left corner
};

struct PdfPage
{
    QSizeF size; // points
    QList<PdfWord> words;
};

inline QString unescapeHtml(QString text)
{
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

// Every page of `pdf` with its words; empty when pdftotext fails (or is not installed: the
// run is then recorded as skipped).
inline QList<PdfPage> pdfPages(const QString &pdf)
{
    if (outsideTool(QStringLiteral("pdftotext")).isEmpty())
        return {};
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), pdf, QStringLiteral("-") });
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    static const QRegularExpression page(
        QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">)re"));
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<PdfPage> pages;
    const QStringList parts = html.split(QStringLiteral("</page>"));
    for (const QString &part : parts) {
        const QRegularExpressionMatch p = page.match(part);
        if (!p.hasMatch())
            continue;
        PdfPage pdfPage;
        pdfPage.size = QSizeF(p.captured(1).toDouble(), p.captured(2).toDouble());
        auto it = word.globalMatch(part);
        while (it.hasNext()) {
            const QRegularExpressionMatch w = it.next();
            pdfPage.words << PdfWord { unescapeHtml(w.captured(5)),
                QRectF(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                    QPointF(w.captured(3).toDouble(), w.captured(4).toDouble())) };
        }
        pages << pdfPage;
    }
    return pages;
}

// Page `page` (from 1) of `pdf` as pixels at `dpi`; a null image when pdftoppm fails (or
// is not installed: the run is then recorded as skipped).
inline QImage renderPdfPage(const QString &pdf, int page, int dpi)
{
    if (outsideTool(QStringLiteral("pdftoppm")).isEmpty())
        return {};
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("page"));
    QProcess tool;
    tool.start(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
            QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
            QStringLiteral("-png"), pdf, stem });
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return {};
    return QImage(stem + QStringLiteral(".png"));
}

// The first of `words` whose middle leaves no ink on `image`, their page as pdftoppm drew it
// at `dpi`: a word the text layer holds but the paper does not show whole, cut off where a
// clip ends; none when every word prints.
inline const PdfWord *unprintedWord(const QList<PdfWord> &words, const QImage &image, int dpi)
{
    const qreal scale = dpi / 72.0;
    for (const PdfWord &w : words) {
        // The band across the middle of the word, where every line of text has strokes.
        const QRectF box(w.box.left() * scale, (w.box.top() + 0.4 * w.box.height()) * scale,
            w.box.width() * scale, 0.2 * w.box.height() * scale);
        const QRect area = box.toAlignedRect() & image.rect();
        bool ink = false;
        for (int y = area.top(); y <= area.bottom() && !ink; ++y)
            for (int x = area.left(); x <= area.right() && !ink; ++x)
                ink = qGray(image.pixel(x, y)) < 128;
        if (!ink)
            return &w;
    }
    return nullptr;
}

} // namespace lectora::test
