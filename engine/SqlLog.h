#pragma once
// The SQL log: the lines the loading road and the query run report (lines skipped for their
// field count, refused column names, query errors), and its display on the "Info" page.
//
// The display shows the lines joined by CR LF. It is brought up to date by adding the lines it
// does not show yet, never by setting its whole text again, so a long log costs nothing more
// each time a few lines are added. A display keeps its place in the log (SqlLogPlace) and asks
// for the text after it.

#include <QString>
#include <QStringList>

class EngineHost;

class SqlLog;

// How much of a log a display shows: the first `lines` lines of `log` as it was in `generation`
// (a log's generation changes when it is cleared).
struct SqlLogPlace {
    const SqlLog* log = nullptr;
    quint64 generation = 0;
    qsizetype lines = 0;
};

class SqlLog {
public:
    explicit SqlLog(EngineHost* display = nullptr) : display_(display) {}

    void append(const QString& line) { lines_.append(line); }
    const QStringList& lines() const { return lines_; }
    qsizetype size() const { return lines_.size(); }
    bool isEmpty() const { return lines_.isEmpty(); }
    void clear() {
        lines_.clear();
        ++generation_;
    }
    quint64 generation() const { return generation_; }

    // The display text: the lines joined by CR LF, none after the last.
    QString text() const;
    // The text a display at `place` adds to show (up to `maxLines` more of) the lines it lacks:
    // those lines joined by CR LF, with a CR LF in front when the display already shows lines.
    // `restart` is set when the display must first be emptied (the log was cleared, or the
    // display is past its end). Moves the place on. Given `shownLine`, each line is shown as that
    // function gives it (a display bounds a line of megabytes); the log keeps the whole line.
    QString textAfter(SqlLogPlace& place, bool* restart, qsizetype maxLines = -1,
                      QString (*shownLine)(const QString&) = nullptr) const;
    // True when a display at `place` shows every line.
    bool shownAt(const SqlLogPlace& place) const {
        return place.log == this && place.generation == generation_ && place.lines == lines_.size();
    }

    // Brings the display up to date with the lines.
    void show();

    void setDisplay(EngineHost* display) { display_ = display; }

private:
    QStringList lines_;
    quint64 generation_ = 0;
    EngineHost* display_;
};
