#pragma once
// The SQL log: the lines the loading road and the query run report (lines skipped for their
// field count, refused column names, query errors), and its display on the "Info" page.

#include <QString>
#include <QStringList>

class EngineHost;

class SqlLog {
public:
    explicit SqlLog(EngineHost* display = nullptr) : display_(display) {}

    void append(const QString& line) { lines_.append(line); }
    const QStringList& lines() const { return lines_; }
    qsizetype size() const { return lines_.size(); }
    bool isEmpty() const { return lines_.isEmpty(); }
    void clear() { lines_.clear(); }

    // The display text: the lines joined by CR LF, none after the last.
    QString text() const;
    // Brings the display up to date with the lines.
    void show();

    void setDisplay(EngineHost* display) { display_ = display; }

private:
    QStringList lines_;
    EngineHost* display_;
};
