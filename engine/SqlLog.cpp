#include "engine/SqlLog.h"

#include "engine/EngineHost.h"

QString SqlLog::text() const { return lines_.join(QStringLiteral("\r\n")); }

QString SqlLog::textAfter(SqlLogPlace& place, bool* restart, qsizetype maxLines,
                          QString (*shownLine)(const QString&)) const {
    const bool again = place.log != this || place.generation != generation_ || place.lines > lines_.size();
    if (restart) *restart = again;
    if (again) place = SqlLogPlace{this, generation_, 0};
    qsizetype count = lines_.size() - place.lines;
    if (maxLines >= 0 && count > maxLines) count = maxLines;
    if (count <= 0) return {};
    QStringList shown;
    if (shownLine) {
        // The shown form of a line costs a look at the whole line: lines of megabytes end the
        // batch early, so that one batch never reads much more than a few megabytes.
        constexpr qsizetype kBatchChars = qsizetype(1) << 22;
        qsizetype read = 0;
        for (qsizetype i = place.lines; i < place.lines + count && (read < kBatchChars || shown.isEmpty()); ++i) {
            read += lines_.at(i).size();
            shown.append(shownLine(lines_.at(i)));
        }
        count = shown.size();
    }
    const auto line = [&](qsizetype i) -> const QString& {
        return shownLine ? shown.at(i - place.lines) : lines_.at(i);
    };
    qsizetype length = place.lines > 0 ? 2 : 0;
    for (qsizetype i = place.lines; i < place.lines + count; ++i) length += line(i).size() + 2;
    QString text;
    text.reserve(length);
    for (qsizetype i = place.lines; i < place.lines + count; ++i) {
        if (i > 0) text += QStringLiteral("\r\n");
        text += line(i);
    }
    place.lines += count;
    return text;
}

void SqlLog::show() {
    if (display_) display_->showSqlLog(*this);
}
