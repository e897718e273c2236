// The duplicate-name rule of the import windows' column lists.
#include "engine/ImportColumns.h"

#include <gtest/gtest.h>

namespace {

TEST(ImportColumnsNames, NamesAreEqualWhenTheyFoldToTheSameLetters) {
    const struct {
        const char* first;
        const char* second;
        bool equal;
    } cases[] = {
        {"Name", "NAME", true},
        {"Name", "name ", false},
        {"Straße", "STRAẞE", true},   // the capital sharp s folds to ß
        {"Straße", "STRASSE", false}, // ß is one letter, never "ss"
        {"ΟΔΟΣ", "οδος", true},       // both sigmas fold to one
        {"Ärger", "ÄRGER", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        const QList<bool> usedTwice =
            ImportColumns::NamesUsedTwice({QString::fromUtf8(c.first), QString::fromUtf8(c.second), "other"});
        EXPECT_EQ(usedTwice, (QList<bool>{c.equal, c.equal, false}));
    }
}

}  // namespace
