#include "platform/safe_file.h"

#include <QSaveFile>

namespace lectora {

bool replaceFileContents(
    const QString &fileName, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (permissions && !file.setPermissions(permissions)) {
        file.cancelWriting();
        return false;
    }
    // A buffered write that fails only at the last flush must not reach commit():
    // committing then would put an empty or cut file in place of the old one.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting(); // the temporary file goes, the old one stays
        return false;
    }
    return file.commit();
}

} // namespace lectora
