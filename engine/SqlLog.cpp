#include "engine/SqlLog.h"

#include "engine/EngineHost.h"

QString SqlLog::text() const { return lines_.join(QStringLiteral("\r\n")); }

QString SqlLog::textAfter(SqlLogPlace& place, bool* restart, qsizetype maxLines) const {
    const bool again = place.log != this || place.generation != generation_ || place.lines > lines_.size();
    if (restart) *restart = again;
    if (again) place = SqlLogPlace{this, generation_, 0};
    qsizetype count = lines_.size() - place.lines;
    if (maxLines >= 0 && count > maxLines) count = maxLines;
    if (count <= 0) return {};
    qsizetype length = place.lines > 0 ? 2 : 0;
    for (qsizetype i = place.lines; i < place.lines + count; ++i) length += lines_.at(i).size() + 2;
    QString text;
    text.reserve(length);
    for (qsizetype i = place.lines; i < place.lines + count; ++i) {
        if (i > 0) text += QStringLiteral("\r\n");
        text += lines_.at(i);
    }
    place.lines += count;
    return text;
}

void SqlLog::show() {
    if (display_) display_->showSqlLog(*this);
}
