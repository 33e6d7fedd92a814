#pragma once

#include "platform/gbk.h"

#include <QByteArrayView>
#include <QStringView>

namespace lectora::maintenance {

bool isAscii(QStringView text);
using lectora::isAscii;

bool hasLineBreak(QByteArrayView bytes);

} // namespace lectora::maintenance
