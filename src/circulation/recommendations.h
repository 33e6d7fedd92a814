#pragma once

#include <QString>

namespace lectora {

// The rows of TSG_DZYY: titles readers suggested for purchase.
QString recommendationDeleteQuestion(const QString &title);

// The code picker's category and caption for the language.
inline const QString kLanguageCategory = QStringLiteral("ZPYZ");
inline const QString kLanguageCaption = QStringLiteral("作品语种");

} // namespace lectora
