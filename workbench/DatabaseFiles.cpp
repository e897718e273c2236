#include "workbench/DatabaseFiles.h"

#include "engine/FileActivity.h"
#include "engine/FileDialogs.h"
#include "engine/ModuleState.h"
#include "workbench/QueryFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

namespace DatabaseFiles {

namespace {

void showFailure(const QString& reason) {
    Engine::host().messageBox(QStringLiteral("Database was not saved: ") + reason);
}

bool samePath(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

}  // namespace

bool SaveDatabase() {
    if (!QueryFiles::ProjectGuard()) return false;
    if (ModuleFileProcess::FileDropInProgress) return true;
    try {
        if (ModuleLoadData::MyDataBase) ModuleLoadData::MyDataBase->commit();
        const QString path = ModuleFileProcess::SaveFile(QStringLiteral("MyDatabase.sqlite"),
                                                         ModuleFileProcess::ProjectFolderSelected, QueryFiles::DBFilter());
        if (path.isEmpty()) return true;
        return SaveDatabaseTo(path);
    } catch (const std::exception& e) {
        showFailure(QString::fromUtf8(e.what()));
        return true;
    }
}

bool SaveDatabaseTo(const QString& path) {
    if (ModuleFileProcess::FileDropInProgress) return true;
    std::shared_ptr<SQLiteDatabase> working = ModuleLoadData::MyDataBase;
    if (!working || !working->connect()) {
        showFailure(QStringLiteral("no working database"));
        return true;
    }
    working->commit();

    if (samePath(path, working->databaseFile())) {
        // The working database is this very file: after the commit it already holds everything.
        FileActivity::add(path, QStringLiteral("DB Saved"));
        Engine::host().messageBox(QStringLiteral("Save completed"));
        return true;
    }

    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        showFailure(QDir::toNativeSeparators(path) + QStringLiteral(" is not a file"));
        return true;
    }
    // The copy goes into a new file beside the target; the target is replaced only by a finished copy.
    QTemporaryFile scratch(target.absolutePath() + QLatin1Char('/') + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!scratch.open()) {
        showFailure(scratch.errorString());
        return true;
    }
    const QString scratchPath = scratch.fileName();
    scratch.close();
    {
        SQLiteDatabase copy;
        copy.setDatabaseFile(scratchPath);
        if (!copy.createDatabaseFile()) {
            showFailure(copy.errorMessage());
            return true;
        }
        if (!working->backupInto(copy)) {
            showFailure(working->errorMessage());
            return true;
        }
    }  // the copy's connection is closed before the file moves
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(scratchPath.toStdU16String()), std::filesystem::path(path.toStdU16String()), ec);
    if (ec) {
        showFailure(QString::fromStdString(ec.message()));
        return true;
    }
    scratch.setAutoRemove(false);

    FileActivity::add(path, QStringLiteral("DB Saved"));
    Engine::host().messageBox(QStringLiteral("Save completed"));
    return true;
}

bool OpenDatabase() {
    if (!QueryFiles::ProjectGuard()) return false;
    if (ModuleFileProcess::FileDropInProgress) return true;
    try {
        const QString path = ModuleFileProcess::GetFile(ModuleFileProcess::ProjectFolderSelected, QueryFiles::DBFilter());
        if (path.isEmpty()) return true;
        return OpenDatabaseFrom(path);
    } catch (const std::exception& e) {
        Engine::host().messageBox(QString::fromUtf8(e.what()));
        return true;
    }
}

bool OpenDatabaseFrom(const QString& path) {
    if (ModuleFileProcess::FileDropInProgress) return true;
    if (!QFileInfo(path).isFile()) return true;
    // Opened and probed on its own first; the working database is replaced only by a database.
    auto opened = std::make_shared<SQLiteDatabase>();
    opened->DatabaseName = QStringLiteral("Database");
    opened->setDatabaseFile(path);
    if (!opened->connect()) {
        Engine::host().messageBox(QStringLiteral("Not conencted"));
        return true;
    }
    ModuleLoadData::MyDataBase = std::move(opened);

    FileActivity::add(path, QStringLiteral("DB Read"));
    Engine::host().messageBox(QStringLiteral("Connected"));
    EngineHost& host = Engine::host();
    if (host.queryEditorText().compare(ModuleCommon::Greeting, Qt::CaseInsensitive) == 0)
        host.setQueryEditorText(QString());
    host.updateSQLinfo();
    return true;
}

}  // namespace DatabaseFiles
