#pragma once

#include "statistics/statistics_frame.h"

namespace lectora {

// The three counts of the book orders by class over a range of order dates: all orders,
// the orders not yet accepted and the accepted ones.
enum class OrderStatKind { Ordered, Outstanding, Arrived };

StatFrameConfig orderStatisticsConfig(OrderStatKind kind);

} // namespace lectora
