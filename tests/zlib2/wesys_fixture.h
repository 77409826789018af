#pragma once

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

#include <cstdint>
#include <iterator>
#include <stdexcept>

// Test data and containers built independently of the tool, with zlib's own compress2 and a
// header written by hand.
namespace wesys_fixture {

// A small deterministic generator (xorshift32). Not std::mt19937: a program that has its own copy
// of that engine beside Qt's QRandomGenerator crashed in the static Windows build (under Wine, in
// QRandomGenerator::global()->generate(), which QTemporaryDir uses for its names).
class XorShift32
{
public:
    explicit XorShift32(std::uint32_t seed) : m_state(seed + 0x9E3779B9u) {}
    std::uint32_t operator()()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }

private:
    std::uint32_t m_state;
};

// Deterministic data like the game's: the first half text-like lines, the rest random bytes.
inline QByteArray mixedData(qsizetype size, unsigned seed = 1)
{
    static const char *const words[] = {"player", "team",  "goal",   "keeper", "striker", "cup",
                                        "score",  "match", "season", "rating", "speed",   "club"};
    XorShift32 random(seed);
    QByteArray data;
    data.reserve(size);
    while (data.size() < size / 2) {
        data += words[random() % std::size(words)];
        data += (random() % 8 == 0) ? '\n' : ' ';
    }
    data.truncate(size / 2);
    while (data.size() < size)
        data += char(random() & 0xff);
    return data;
}

// A plain zlib stream (RFC 1950) of raw, compressed at level (1 to 9). The tool packs at 9: a
// file packed at 1 comes out of a repack of the same bytes with other bytes, so a test can tell
// a game file that was rewritten from one that was left alone.
inline QByteArray zlibStream(const QByteArray &raw, int level = Z_BEST_COMPRESSION)
{
    uLongf length = compressBound(uLong(raw.size()));
    QByteArray stream(qsizetype(length), '\0');
    if (compress2(reinterpret_cast<Bytef *>(stream.data()), &length,
                  reinterpret_cast<const Bytef *>(raw.constData()), uLong(raw.size()),
                  level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    stream.truncate(qsizetype(length));
    return stream;
}

// Inflates a plain zlib stream whose decompressed size is known: "<inflate failed>" on any fault,
// and when the stream ends before its last byte (a second stream or junk after it).
inline QByteArray inflateStream(const QByteArray &stream, qsizetype rawSize)
{
    QByteArray raw(rawSize + 1, '\0');
    uLongf length = uLongf(raw.size());
    uLong consumed = uLong(stream.size());
    if (uncompress2(reinterpret_cast<Bytef *>(raw.data()), &length,
                    reinterpret_cast<const Bytef *>(stream.constData()), &consumed) != Z_OK ||
        length != uLongf(rawSize) || consumed != uLong(stream.size()))
        return QByteArray("<inflate failed>");
    raw.truncate(qsizetype(length));
    return raw;
}

enum class Order { Little, Big };

// The 16-byte header with the given fields, in either byte order.
inline QByteArray header(quint32 streamLength, quint32 rawLength, Order order = Order::Little)
{
    QByteArray out = order == Order::Little ? QByteArray("\x00\x10\x01WESYS", 8)
                                            : QByteArray("\x00\x01\x01WESYS", 8);
    char field[4];
    if (order == Order::Little)
        qToLittleEndian(streamLength, field);
    else
        qToBigEndian(streamLength, field);
    out.append(field, 4);
    if (order == Order::Little)
        qToLittleEndian(rawLength, field);
    else
        qToBigEndian(rawLength, field);
    out.append(field, 4);
    return out;
}

// A correct container of raw, its stream compressed at level.
inline QByteArray container(const QByteArray &raw, Order order = Order::Little,
                            int level = Z_BEST_COMPRESSION)
{
    const QByteArray stream = zlibStream(raw, level);
    return header(quint32(stream.size()), quint32(raw.size()), order) + stream;
}

// A correct container of raw at zlib's fastest level, which the tool never packs at.
inline QByteArray fastContainer(const QByteArray &raw)
{
    return container(raw, Order::Little, Z_BEST_SPEED);
}

} // namespace wesys_fixture
