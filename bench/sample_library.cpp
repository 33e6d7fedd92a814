#include "sample_library.h"

#include "platform/database.h"

#include <QRandomGenerator>

namespace lectora {

void generateSampleLibrary(QSqlDatabase db, const SampleLibrarySize &size)
{
    QRandomGenerator random(size.seed);
    Q_UNUSED(random);
    Transaction transaction(db);
    // Each subsystem adds the rows of its tables here as its tables arrive.
    Q_UNUSED(size);
    transaction.commit();
}

} // namespace lectora
