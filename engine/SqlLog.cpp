#include "engine/SqlLog.h"

#include "engine/EngineHost.h"

QString SqlLog::text() const { return lines_.join(QStringLiteral("\r\n")); }

void SqlLog::show() {
    if (display_) display_->setSqlLogText(text());
}
