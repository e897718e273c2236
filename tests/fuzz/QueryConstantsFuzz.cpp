// The substitution of the constants declared in a query's comment lines. Beyond not crashing: it
// ends; the text it makes stays within its limit, or it is refused with a message and gives no
// text; it never adds or removes a line end; a text without declarations comes back unchanged.

#include "engine/QueryConstants.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

qsizetype lineEnds(const QString& text) {
    qsizetype n = 0;
    for (QChar c : text) n += c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator;
    return n;
}

bool declares(const QString& text) {
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n|\u2029"))))
        if (line.contains(QStringLiteral("/*")) && line.contains(QStringLiteral("Declare"), Qt::CaseInsensitive)) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString query = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ModuleQueryProcess::ConstantsOutcome out = ModuleQueryProcess::PreprocessConstants(query);
    if (out.refused()) {
        fuzz::require(out.text.isEmpty(), "a refused substitution gives no text");
        fuzz::require(out.refusal.startsWith(QStringLiteral("Query not run: ")), "a refusal says the query was not run");
        fuzz::require(declares(query), "only declarations can be refused");
        return 0;
    }
    fuzz::require(out.text.size() <= ModuleQueryProcess::ConstantsTextLimit(query.size()),
                  "the substituted text stays within its limit");
    fuzz::require(lineEnds(out.text) == lineEnds(query), "substitution keeps every line end", [&] { return fuzz::show(query); });
    if (!declares(query)) fuzz::require(out.text == query, "a text without declarations is unchanged", [&] { return fuzz::show(query); });
    return 0;
}
