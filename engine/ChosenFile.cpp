/*
 * asNow fills the record in steps and stops early: an empty name leaves everything else empty, and
 * an empty destination leaves both identities unset.
 */
#include "engine/ChosenFile.h"

#include "engine/DatabaseBeside.h"

#include <QFileInfo>

ChosenFile ChosenFile::asNow(const QString& path) {
    ChosenFile chosen;
    chosen.path = path;
    if (path.isEmpty()) return chosen;
    chosen.destination = DatabaseBeside::fileSQLiteOpens(path);
    if (chosen.destination.isEmpty()) return chosen;
    chosen.file = FileIdentity::of(chosen.destination);
    chosen.folder = FileIdentity::of(QFileInfo(chosen.destination).absolutePath());
    return chosen;
}
