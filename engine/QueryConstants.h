#pragma once
// Constants declared in a query's comment lines: a line holding "/*" and "Declare" (any letter
// case) declares name = value; every occurrence of the name in the query text is replaced by the
// value before the query runs.

#include <QString>

namespace ModuleQueryProcess {

// The outcome of the substitution: the text to run, or why there is none.
struct ConstantsOutcome {
    QString text;     // the query text with the declared constants substituted
    QString refusal;  // when not empty: the substitution was stopped, `text` is empty and nothing may run
    bool refused() const { return !refusal.isEmpty(); }
};

// The largest text the substitution may make from a query of `inputLength` characters: 100 times
// the input, at least 1 Mi and at most 16 Mi characters (never less than the input itself). A
// constant whose value holds its own name, declared again and again, doubles the text with every
// declaration; the limit stops that long before memory or time run out.
qsizetype ConstantsTextLimit(qsizetype inputLength);

// The query text with the declared constants substituted. A replacement that would make the text
// longer than ConstantsTextLimit is not made: the outcome is refused with a message for the user.
ConstantsOutcome PreprocessConstants(const QString& query);

}  // namespace ModuleQueryProcess
