#pragma once
// Settings of a delimited file with a header line and the columns id and name, as a settings file
// keeps them: the record the load checks and the replacing loads start from.

#include "engine/ClassDataFile.h"

inline ClassDataFile salesSettings(const QString& table = QStringLiteral("sales")) {
    ClassDataFile settings;
    settings.DelimiterGuessed = QStringLiteral(",");
    settings.DelimiterGuessedFieldUbound = 1;
    settings.HasHeadersAtLineZero = true;
    settings.HeadersCured = QStringList{QStringLiteral("id"), QStringLiteral("name")};
    settings.HeadersGuessed = QStringList{QStringLiteral("id"), QStringLiteral("name")};
    settings.HeadersInclude = {true, true};
    settings.TableNameChosen = table;
    return settings;
}
