#pragma once

#include "catalog/marc_import_export.h"

#include <QSqlDatabase>
#include <QStringList>

#include <optional>

class QLabel;
class QWidget;

namespace lectora {

class Clock;
struct AppState;

inline const QString kMarcImportCaption = QStringLiteral("将CMARC格式导入数据库");
inline const QString kMarcExportCaption = QStringLiteral("将现有数据格式导出成CMARC格式");
inline const QString kMarcExportFilter = QStringLiteral("文本文件 (*.txt);;marc文件 (*.mac)");
inline const QString kMsgChooseMarcFile = QStringLiteral(" 请选择含有CMARC的文件！ ");

// The cataloguing window's export item: asks for a file and appends the records of
// `keys` (empty: every record) to it. Nothing when the choice is cancelled; a file
// failure is shown with the system's text, lines written before it stay. Records not
// written, or written with characters outside GBK, are named in a notice and in the
// exchange log in `logDir`.
std::optional<MarcExportResult> runMarcExport(QWidget *parent, QSqlDatabase db,
    const QStringList &keys, const Clock &clock, const QString &logDir);

// The cataloguing window's import item: asks for an exchange file and reads it into new
// catalogue records, showing "正在转换第 n条" in `statusPanel` (may be null) and letting
// waiting events run between lines. The caller detaches its controls before and
// refreshes its table after. Nothing when the choice is cancelled. Records passed over
// or refused are written to the exchange log in the temporary folder, which the notice
// names.
std::optional<MarcImportResult> runMarcImport(QWidget *parent, QSqlDatabase db,
    const AppState &state, const Clock &clock, QLabel *statusPanel);

} // namespace lectora
