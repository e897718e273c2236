#include "workbench/QueryFiles.h"

#include "engine/FileActivity.h"
#include "engine/FileDialogs.h"
#include "engine/FileWrite.h"
#include "engine/Projects.h"
#include "engine/RegularFile.h"
#include "engine/Session.h"
#include "engine/ShownName.h"
#include "engine/TextLines.h"
#include "ui/EditorText.h"
#include "workbench/QueryTextArea.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>
#include <optional>

namespace QueryFiles {

QString TextFilter() { return QStringLiteral("Text (*.txt)"); }

QString DominantLineEnd(const QString& text) {
    qsizetype crlf = 0, lf = 0, cr = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\r') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\n') {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        } else if (text.at(i) == u'\n') {
            ++lf;
        }
    }
    if (crlf > lf && crlf >= cr) return QStringLiteral("\r\n");
    if (cr > lf && cr > crlf) return QStringLiteral("\r");
    return QStringLiteral("\n");
}

CommandOutcome LoadQuery(Session& session, QueryTextArea& editor) {
    if (!ModuleFileProcess::ProjectGuard(session)) return CommandOutcome::Refused;
    try {
        const QString path = ModuleFileProcess::GetFile(
            session.host(), ModuleFileProcess::ProjectSubfolder(session.project, QStringLiteral("Queries")), TextFilter());
        if (path.isEmpty()) return CommandOutcome::Done;
        return LoadQueryFrom(session, editor, path);
    } catch (const std::exception&) {
        session.host().messageBox(QStringLiteral("Can't read"));
        return CommandOutcome::Failed;
    }
}

CommandOutcome LoadQueryFrom(Session& session, QueryTextArea& editor, const QString& path) {
    auto fail = [&session](const QString& reason = QString()) {
        session.host().messageBox(reason.isEmpty() ? QStringLiteral("Can't read") : QStringLiteral("Can't read: ") + reason);
        return CommandOutcome::Failed;
    };
    if (!QFileInfo::exists(path)) return CommandOutcome::Done;
    // Only a regular file: a FIFO would keep the window waiting for a writer.
    QFile file(path);
    if (const std::optional<RegularFile::Problem> problem = RegularFile::openForReading(file))
        return fail(problem->about(ShownPath(path)));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return fail();
    // Decoded as a data file is: a query written by another editor in Windows-1252 or UTF-16
    // reads as written.
    const QString text = TextLines::toQString(
        TextLines::decodeText(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
    // A text the editor could not lay out in good time is not put in: the editor keeps its text.
    if (const std::optional<OverlongRun> run = FirstOverlongRun(text)) {
        session.host().messageBox(QStringLiteral("Can't load ") + ShownPath(path) +
                                  QStringLiteral(": ") + OverlongRunReason(*run));
        return CommandOutcome::Failed;
    }
    // File Activity lists what was read into the editor, nothing refused.
    FileActivity::add(session.host(), path, QStringLiteral("Query Read"));
    editor.setPlainText(text);
    editor.setFileLineEnd(DominantLineEnd(text));
    editor.setFileByteOrderMark(bytes.startsWith("\xEF\xBB\xBF"));
    editor.markSaved();
    return CommandOutcome::Done;
}

CommandOutcome SaveQuery(Session& session, QueryTextArea& editor) {
    if (!ModuleFileProcess::ProjectGuard(session)) return CommandOutcome::Refused;
    try {
        const QString proposed = ModuleFileProcess::ProposeQueryFileName(QueryText(&editor));
        const QString path = ModuleFileProcess::SaveFile(
            session.host(), proposed, ModuleFileProcess::ProjectSubfolder(session.project, QStringLiteral("Queries")),
            TextFilter());
        if (path.isEmpty()) return CommandOutcome::Done;
        return SaveQueryTo(session, editor, path);
    } catch (const std::exception&) {
        session.host().messageBox(QStringLiteral("Couldn't write"));
        return CommandOutcome::Failed;
    }
}

CommandOutcome SaveQueryTo(Session& session, QueryTextArea& editor, const QString& path) {
    // The system's words may name the file (Qt's "Existing file ... is not writable").
    auto fail = [&session, &path](const QString& reason) {
        session.host().messageBox(QStringLiteral("Couldn't write (") +
                                  ShownWords(reason, {path, QDir::toNativeSeparators(path)}) + QLatin1Char(')'));
        return CommandOutcome::Failed;
    };
    // A read-only file is not replaced (the atomic rename would otherwise go around its protection).
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) return fail(QStringLiteral("not a file"));
    // On a file system mounted read-only every file reads as read-only, whatever its mode: it is
    // the file system that keeps the file from being written, and the message says so.
    if (FileWrite::onReadOnlyFileSystem(path)) {
        session.host().messageBox(QStringLiteral("Couldn't write ") + ShownPath(path) +
                                  QStringLiteral(": the file system it is on is read-only"));
        return CommandOutcome::Failed;
    }
    if (info.exists() && !info.isWritable()) return fail(QStringLiteral("the file is read-only"));

    // The text as the editor holds it (a no-break space stays one), its line breaks as the file's.
    QString content = QueryText(&editor);
    if (editor.fileLineEnd() != QLatin1String("\n")) content.replace(QLatin1Char('\n'), editor.fileLineEnd());
    // Every byte or nothing: a failed write leaves the old file as it was.
    QByteArray bytes = content.toUtf8();
    if (editor.fileByteOrderMark()) bytes.prepend("\xEF\xBB\xBF");
    if (const FileWrite::Outcome written = FileWrite::writeWhole(path, bytes); !written)
        return fail(written.reason);

    FileActivity::add(session.host(), path, QStringLiteral("Query Saved"));
    editor.markSaved();
    return CommandOutcome::Done;
}

}  // namespace QueryFiles
