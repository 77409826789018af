#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zelmor::test {

// Builds the bytes of an unpacked game file. Every byte that the builder does not set is a
// deterministic non-zero filler, so a stray read stops at no accidental zero and a stray write
// shows up in a byte-for-byte comparison.
//
// By default team i is named "Team i" (followed by one zero byte), has the short name of its
// index in three digits ("007") and the slot (3 * i) % 256.
class WorkingCopyBuilder
{
public:
    static constexpr qsizetype kDefaultSize = 60000;

    explicit WorkingCopyBuilder(qsizetype size = kDefaultSize);

    static QByteArray filler(qsizetype size);
    static QString defaultName(int team);
    static QString defaultShortName(int team);
    static quint8 defaultSlot(int team);

    // Name bytes at the record's start, followed by one zero byte.
    WorkingCopyBuilder &name(int team, const QByteArray &bytes);
    // Bytes at the record's start exactly as given: no zero is added.
    WorkingCopyBuilder &rawRecord(int team, const QByteArray &bytes);
    // Bytes of the three-byte short name field exactly as given (at most three).
    WorkingCopyBuilder &shortName(int team, const QByteArray &bytes);
    WorkingCopyBuilder &slot(int team, quint8 value);
    // Edits as the editor's writers leave them, each "TEAM FIELD VALUE" (FIELD name, short or
    // slot; the value may be empty): a name followed by the zeros a name write clears, a short
    // name padded with zeros to its three bytes.
    WorkingCopyBuilder &edited(const QStringList &edits);

    const QByteArray &bytes() const { return m_bytes; }
    // Writes the bytes to path, replacing the file; false when that fails.
    bool writeTo(const QString &path) const;

private:
    QByteArray m_bytes;
};

} // namespace zelmor::test
