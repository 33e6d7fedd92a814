#pragma once

#include <QDebug>
#include <QFileInfo>
#include <QLibrary>
#include <QString>

#include <mutex>

namespace lectora {

// A shared library the program loads the first time an operator's command needs it
// instead of at every start (the Excel writer, the Paradox reader, the card readers): each
// costs the start the libraries it brings along. Its functions are resolved once into a
// typed table; when the library or one of them is missing, the command fails with a
// Chinese message naming the library rather than the program failing to start.
class LibrarySymbols
{
public:
    // Resolves `symbol` into `pointer` (null when the library lacks it).
    template <typename Function> void operator()(Function &pointer, const char *symbol)
    {
        pointer = reinterpret_cast<Function>(resolve(symbol));
    }

private:
    template <typename Functions> friend class OnDemandLibrary;
    LibrarySymbols(QLibrary &library, const QString &shownName);
    QFunctionPointer resolve(const char *symbol);

    QLibrary &m_library;
    QString m_shownName;
    QString m_error;
};

// The file name the operator is shown for library `name` of major `version`.
QString sharedLibraryFileName(const QString &name, int version);

// Loads the library and resolves its table on first use. `Functions` is a struct of
// function pointers; `bind` names each: `[](LibrarySymbols &s, F &f) { s(f.open, "open"); }`.
template <typename Functions> class OnDemandLibrary
{
public:
    using Binder = void (*)(LibrarySymbols &, Functions &);
    OnDemandLibrary(const char *name, int version, Binder bind)
        : m_library(QString::fromLatin1(name), version)
        , m_shownName(sharedLibraryFileName(QString::fromLatin1(name), version))
        , m_bind(bind)
    { }
    // The library at `path` (one kept beside the program), shown by its file name.
    OnDemandLibrary(const QString &path, Binder bind)
        : m_library(path)
        , m_path(path)
        , m_shownName(QFileInfo(path).fileName())
        , m_bind(bind)
    { }

    // The table, or null with the reason in `error`.
    const Functions *functions(QString *error = nullptr)
    {
        std::call_once(m_once, [this] {
            if (!m_library.load()) {
                // For a missing file the loader's own text names its guesses at other
                // names; the file looked for says more.
                // The loader's own words are English: the maintainer's log keeps them.
                const bool missing = !m_path.isEmpty() && !QFileInfo::exists(m_path);
                if (!missing)
                    qWarning().noquote() << m_shownName << m_library.errorString();
                const QString reason = missing
                    ? QStringLiteral("没有文件%1").arg(m_path)
                    : QStringLiteral("文件%1在，但装不进来（它或它要用的程序库缺少、损坏，"
                                     "或不是本机能用的程序库）")
                          .arg(m_path);
                m_error = QStringLiteral("不能加载程序库%1，请确认已经安装：%2")
                              .arg(m_shownName, reason);
                return;
            }
            LibrarySymbols symbols(m_library, m_shownName);
            m_bind(symbols, m_functions);
            m_error = symbols.m_error;
        });
        if (!m_error.isEmpty()) {
            if (error)
                *error = m_error;
            return nullptr;
        }
        return &m_functions;
    }

private:
    QLibrary m_library;
    QString m_path; // when loaded by its full path
    QString m_shownName;
    Binder m_bind;
    std::once_flag m_once;
    Functions m_functions {};
    QString m_error;
};

} // namespace lectora
