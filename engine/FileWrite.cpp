#include "engine/FileWrite.h"

#include <QSaveFile>

namespace FileWrite {

namespace {

Outcome failed(QSaveFile& file) {
    QString reason = file.error() != QFileDevice::NoError ? file.errorString() : QString();
    if (reason.isEmpty()) reason = QStringLiteral("the file could not be written");
    // Nothing is committed: the new file beside the old one is removed and the old one stays.
    file.cancelWriting();
    return {false, reason};
}

// When the device takes only a part of a write (the bytes that still fit on a full disk), Qt
// reports the short write without the system's reason. One more write from where the device
// stopped fails at once, with it ("No space left on device"). The new file is thrown away
// whatever this writes.
void learnTheDevicesReason(QSaveFile& file) {
    file.write("\n", 1);
    file.flush();
}

}  // namespace

Outcome writeWhole(const QString& path, const QByteArray& bytes) {
    return writeWhole(path, [&bytes](QIODevice& out) { return out.write(bytes) == bytes.size(); });
}

Outcome writeWhole(const QString& path, const std::function<bool(QIODevice&)>& produce) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return failed(file);
    const bool produced = produce(file);
    if (!produced && file.error() != QFileDevice::NoError) return failed(file);
    // What is still buffered goes to the device now, so that a failure there is seen before the
    // commit: commit() would rename the new file into place even when this last write failed.
    if (!produced || !file.flush() || file.error() != QFileDevice::NoError) {
        learnTheDevicesReason(file);
        return failed(file);
    }
    if (!file.commit()) return failed(file);
    return {true, {}};
}

}  // namespace FileWrite
