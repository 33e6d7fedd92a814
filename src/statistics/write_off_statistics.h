#pragma once

#include "statistics/statistics_frame.h"

namespace lectora {

// The copies written off in a period and their value, by the class of their title.
StatFrameConfig writeOffStatisticsConfig();

} // namespace lectora
