#pragma once

#include <QSqlDatabase>

namespace lectora {

struct SampleLibrarySize
{
    int titles = 200;
    quint32 seed = 20261214;
};

// Fills a library database made from the start data with a plausible library: each
// subsystem's tables get rows in proportion to the number of titles. Runs in one
// transaction; throws DbError.
void generateSampleLibrary(QSqlDatabase db, const SampleLibrarySize &size);

} // namespace lectora
