#pragma once
// A host for the fuzz targets: records messages and windows, and accepts every import window as
// a user pressing Accept at once would.

#include "engine/EngineHost.h"
#include "tests/support/ScriptHost.h"

namespace fuzz {

class Host : public NullEngineHost {
public:
    QStringList messages;
    int windows = 0;
    int rootDialogs = 0;

    void messageBox(const QString& text) override { messages << text; }
    ImportOutcome runImportWindow(ImportWindowKind kind, ClassDataFile& record) override {
        ++windows;
        ScriptHost::acceptAsProposed(kind, record);
        return ImportOutcome::Accepted;
    }
    void showProjectsRootDialog() override { ++rootDialogs; }
};

}  // namespace fuzz
