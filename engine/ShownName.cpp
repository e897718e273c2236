#include "engine/ShownName.h"

#include <QChar>
#include <QDir>

#include <algorithm>
#include <vector>

namespace {

constexpr QChar kFirstStrongIsolate(0x2068);
constexpr QChar kPopIsolate(0x2069);

// Walks the code points of `text`, a surrogate pair as one.
template <class Each>
void forEachCodePoint(QStringView text, Each&& each) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype at = i;
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (!each(c, at)) return;
    }
}

bool turns(char32_t c) {
    // Nothing before the Hebrew block is written right to left or turns direction: most text is
    // passed over without a look in the character tables.
    if (c < 0x0590) return false;
    const QChar::Direction direction = QChar::direction(c);
    return direction == QChar::DirR || direction == QChar::DirAL || IsDirectionControl(direction);
}

// One line of a name (no paragraph separator in it) inside its isolate. Each closing mark of its
// own that has no opening one before it would end the isolate early: an opening mark more is put
// in front for each. Each isolate it opens and leaves open would take the closing mark that ends
// the name's isolate: a closing mark more is put after it for each. An embedding or override it
// leaves open ends with the isolate around it.
void appendIsolated(QString& shown, QStringView line) {
    // Nothing to isolate between two line breaks (the CR and LF of one line end, an empty line):
    // they stay as they stand.
    if (line.isEmpty()) return;
    qsizetype open = 0;
    qsizetype unmatched = 0;
    for (const QChar c : line) {
        switch (c.direction()) {
            case QChar::DirLRI:
            case QChar::DirRLI:
            case QChar::DirFSI: ++open; break;
            case QChar::DirPDI:
                if (open > 0) --open;
                else ++unmatched;
                break;
            default: break;
        }
    }
    shown.append(QString(unmatched + 1, kFirstStrongIsolate));
    shown.append(line);
    shown.append(QString(open + 1, kPopIsolate));
}

}  // namespace

bool TurnsDirection(QStringView text) {
    bool found = false;
    forEachCodePoint(text, [&](char32_t c, qsizetype) {
        found = turns(c);
        return !found;
    });
    return found;
}

QString ShownName(const QString& name) {
    if (!TurnsDirection(name)) return name;
    QString shown;
    shown.reserve(name.size() + 8);
    // A paragraph separator (a line break) ends every isolate, embedding and override: each line
    // is isolated by itself, the separator left between them.
    qsizetype from = 0;
    forEachCodePoint(name, [&](char32_t c, qsizetype at) {
        if (QChar::direction(c) != QChar::DirB) return true;
        appendIsolated(shown, QStringView(name).mid(from, at - from));
        shown.append(name[at]);
        from = at + 1;
        return true;
    });
    appendIsolated(shown, QStringView(name).mid(from));
    return shown;
}

QString ShownPath(const QString& path) { return ShownName(QDir::toNativeSeparators(path)); }

QString ShownWords(const QString& words, const QStringList& names) {
    if (!TurnsDirection(words)) return words;
    // The words are walked once, from one name to the next. A name may hold another (a table
    // "s\u202Eales 2" and its column "s\u202Eales"): where the longer stands it is isolated whole,
    // and the shorter only where it stands by itself, so every name ends with itself.
    struct Name {
        const QString* name;
        QString shown;
        qsizetype next;  // where it stands next in the words; -1: nowhere more
    };
    std::vector<Name> turning;
    for (const QString& name : names) {
        if (name.isEmpty() || !TurnsDirection(name)) continue;
        if (std::any_of(turning.begin(), turning.end(), [&](const Name& n) { return *n.name == name; })) continue;
        if (const qsizetype at = words.indexOf(name); at >= 0) turning.push_back({&name, ShownName(name), at});
    }
    if (turning.empty()) return ShownName(words);
    QString shown;
    shown.reserve(words.size() + 8);
    qsizetype from = 0;
    for (;;) {
        // The name that stands nearest after what is shown; of two that begin at one place, the longer.
        Name* nearest = nullptr;
        for (Name& n : turning) {
            if (n.next >= 0 && n.next < from) n.next = words.indexOf(*n.name, from);
            if (n.next < 0) continue;
            if (!nearest || n.next < nearest->next ||
                (n.next == nearest->next && n.name->size() > nearest->name->size()))
                nearest = &n;
        }
        if (!nearest) break;
        shown.append(QStringView(words).mid(from, nearest->next - from));
        shown.append(nearest->shown);
        from = nearest->next + nearest->name->size();
    }
    shown.append(QStringView(words).mid(from));
    return ShownName(shown);
}
