// Save Query onto a file whose name turns the direction of the text after it (an override), in a
// folder on a read-only mount (tests/preload/ReadOnlyFileSystem.c, preloaded): the message names
// the file inside an isolate that ends with it, so the words after it read as written.
#include "workbench/QueryFiles.h"
#include "workbench/QueryTextArea.h"

#include "support/Directions.h"
#include "support/EngineTest.h"
#include "support/PreloadedFault.h"

#include <QFileInfo>

namespace {

class QueryFileNameOnReadOnlyMountTest : public EngineTest {};

TEST_F(QueryFileNameOnReadOnlyMountTest, SaveQuerysWordsEndTheNameWithItself) {
    const QString folder = QDir(tmp.path()).canonicalPath() + QStringLiteral("/mounted");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/q\u202Eevil.txt");
    QueryTextArea editor;
    editor.setPlainText(QStringLiteral("SELECT 1"));
    {
        const PreloadedFault mount("OSTREL_READ_ONLY_FS_UNDER", folder);
        EXPECT_EQ(QueryFiles::SaveQueryTo(session, editor, path), CommandOutcome::Failed);
    }
    ASSERT_EQ(host.messages.size(), 1);
    const QString& message = host.messages.first();
    EXPECT_EQ(message, QStringLiteral("Couldn't write ") + QChar(0x2068) + QDir::toNativeSeparators(path) +
                           QChar(0x2069) + QStringLiteral(": the file system it is on is read-only"));
    EXPECT_EQ(openDirectionsAt(message, message.size()), QStringList());
    EXPECT_FALSE(QFileInfo::exists(path));
}

}  // namespace
