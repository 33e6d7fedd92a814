#pragma once

// The statistics windows' configurations by a number a test table can hold.

#include "statistics/cataloguing_statistics.h"
#include "statistics/circulation_statistics.h"
#include "statistics/holdings_class_statistics.h"
#include "statistics/order_statistics.h"
#include "statistics/reader_loan_statistics.h"
#include "statistics/write_off_statistics.h"

#include <memory>

namespace lectora::test {

enum Statistic {
    Ordered,
    Outstanding,
    Arrived,
    Holdings,
    Circulation,
    ReaderLoans,
    Cataloguing,
    WriteOff
};

// The configuration of `statistic`. `option` is the holdings' subdivided classes
// ("*T"), or the reader loans' choices ("读者类型/I 文学"; none keeps the window's own).
inline StatFrameConfig statisticConfig(int statistic, const QString &option = {})
{
    switch (statistic) {
    case Ordered:
        return orderStatisticsConfig(OrderStatKind::Ordered);
    case Outstanding:
        return orderStatisticsConfig(OrderStatKind::Outstanding);
    case Arrived:
        return orderStatisticsConfig(OrderStatKind::Arrived);
    case Holdings:
        return holdingsClassStatisticsConfig(std::make_shared<QString>(option));
    case Circulation:
        return circulationStatisticsConfig();
    case ReaderLoans: {
        StatFrameConfig c = readerLoanStatisticsConfig();
        if (!option.isEmpty())
            *c.chosen = option.split(QLatin1Char('/'));
        return c;
    }
    case Cataloguing:
        return cataloguingStatisticsConfig();
    default:
        return writeOffStatisticsConfig();
    }
}

} // namespace lectora::test
