#include "platform/on_demand_library.h"

namespace lectora {

QString sharedLibraryFileName(const QString &name, int version)
{
    return QStringLiteral("lib%1.so.%2").arg(name).arg(version);
}

LibrarySymbols::LibrarySymbols(QLibrary &library, const QString &shownName)
    : m_library(library)
    , m_shownName(shownName)
{ }

QFunctionPointer LibrarySymbols::resolve(const char *symbol)
{
    const QFunctionPointer found = m_library.resolve(symbol);
    // A library of another version can lack a function: the first one missing is named.
    if (!found && m_error.isEmpty())
        m_error = QStringLiteral("程序库%1中没有函数%2，请安装合适的版本")
                      .arg(m_shownName, QString::fromLatin1(symbol));
    return found;
}

} // namespace lectora
