#pragma once
// Constants declared in a query's comment lines: a line holding "/*" and "Declare" (any letter
// case) declares name = value; every occurrence of the name in the query text is replaced by the
// value before the query runs.

#include <QString>

namespace ModuleQueryProcess {
// The query text with the declared constants substituted.
QString PreprocessConstants(const QString& query);
}  // namespace ModuleQueryProcess
