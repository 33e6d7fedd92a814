#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace lectora {

// Replaces the file with `bytes` in one step. Every write and the final flush are
// checked before the new file takes the old one's place, so a full disk or a failing
// device keeps the old file and reports failure. `permissions`, when given, are set on
// the new file before anything is written into it.
bool replaceFileContents(
    const QString &fileName, const QByteArray &bytes, QFileDevice::Permissions permissions = {});

} // namespace lectora
