#pragma once
// What turns the direction of a text at a place in it, as the bidirectional algorithm's explicit
// levels read it: the embeddings, overrides and isolates opened before that place and not yet
// ended there. A test uses it to tell that the words after a name are back at the line's own
// level, whatever the name held.

#include <QString>
#include <QStringList>

// The marks opened before `at` and still open there, outermost first, each by its code
// ("202E" for an override right to left, "2066" for an isolate left to right...); empty when the
// text from `at` on is at the paragraph's own level.
inline QStringList openDirectionsAt(const QString& text, qsizetype at) {
    struct Open {
        char16_t mark;
        bool isolate;
    };
    QList<Open> open;
    for (qsizetype i = 0; i < at && i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        switch (text[i].direction()) {
            case QChar::DirLRE:
            case QChar::DirRLE:
            case QChar::DirLRO:
            case QChar::DirRLO: open.append({c, false}); break;
            case QChar::DirLRI:
            case QChar::DirRLI:
            case QChar::DirFSI: open.append({c, true}); break;
            case QChar::DirPDF:
                // Ends the innermost embedding or override, never an isolate.
                if (!open.isEmpty() && !open.last().isolate) open.removeLast();
                break;
            case QChar::DirPDI: {
                // Ends the innermost open isolate and whatever was opened inside it; without one
                // it ends nothing.
                qsizetype isolate = open.size() - 1;
                while (isolate >= 0 && !open[isolate].isolate) --isolate;
                if (isolate >= 0) open.resize(isolate);
                break;
            }
            case QChar::DirB: open.clear(); break;
            default: break;
        }
    }
    QStringList codes;
    for (const Open& o : open) codes << QString::number(o.mark, 16).toUpper();
    return codes;
}
