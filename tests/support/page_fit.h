#pragma once

#include "platform/report/document.h"

#include <algorithm>

namespace lectora::test {

// The rightmost point anything is printed at on any page of `document`, in report units.
inline qreal printedRightEdge(const report::Document &document)
{
    qreal right = 0;
    for (const report::DocPage &page : document.allPages()) {
        for (const report::DocItem &item : page.items) {
            if (item.kind == report::DocItem::Kind::Line)
                right = std::max({ right, item.line.x1(), item.line.x2() });
            else
                right = std::max(right, item.rect.right());
        }
    }
    return right;
}

// Where the page's right margin begins.
inline qreal printableRightEdge(const report::Document &document)
{
    return document.page.pageSizeUnits().width()
        - report::mmToUnits(document.page.marginsMm.right());
}

// True when nothing of `document` is printed past its right margin.
inline bool fitsPageWidth(const report::Document &document)
{
    return printedRightEdge(document) <= printableRightEdge(document) + 0.5;
}

} // namespace lectora::test
