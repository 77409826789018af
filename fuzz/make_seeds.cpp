// Writes the seed corpora of the fuzz targets into OUT/container, OUT/working_copy and
// OUT/packed_check: valid containers in both byte orders (zlib's compress2 and a header written
// by hand), valid working copies with names, short names and slots, and an empty and a one-byte
// file for each target.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Kept here, not taken from the code under test, so a fault there cannot shape its own seeds.
constexpr std::size_t kFirstRecord = 150;
constexpr std::size_t kRecordSize = 156;
constexpr std::size_t kShortNameInRecord = 70;
constexpr std::size_t kFirstSlot = 54512;
constexpr std::size_t kSlotEntrySize = 12;
constexpr int kTeams = 325;
// The last team's slot needs just the first byte of its entry, so the smallest copy ends right
// after it: 54512 + 12 * 324 + 1 = 58401 bytes. The team records end well before that, at 150 +
// 156 * 325 = 50850.
constexpr std::size_t kMinWorkingCopy = kFirstSlot + kSlotEntrySize * (kTeams - 1) + 1;

void put(const fs::path &path, const Bytes &bytes)
{
    // A failed open leaves the stream in its error state, so the one test after the write reports
    // that too.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

Bytes text(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

void appendU32(Bytes &out, std::uint32_t value, bool little)
{
    // Shifting the value, not copying its memory, keeps the result the same on every machine:
    // 0x0102 gives 02 01 00 00 in little order and 00 00 01 02 in big order.
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(value >> (little ? 8 * i : 8 * (3 - i))));
}

Bytes container(const Bytes &raw, bool little)
{
    // compressBound gives room for the worst case. compress2 then replaces length with the bytes
    // it wrote, and the stream must be cut to that before its size goes into the header.
    uLongf length = compressBound(uLong(raw.size()));
    Bytes stream(length);
    if (compress2(stream.data(), &length, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION) !=
        Z_OK)
        throw std::runtime_error("compress2 failed");
    stream.resize(length);
    // The header takes 16 bytes: these eight, then the compressed size and the raw size, both in
    // the byte order that the second byte stands for.
    Bytes out = {0x00, std::uint8_t(little ? 0x10 : 0x01), 0x01, 'W', 'E', 'S', 'Y', 'S'};
    appendU32(out, std::uint32_t(stream.size()), little);
    appendU32(out, std::uint32_t(raw.size()), little);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// Bytes in front of the first record steer fuzz_working_copy (see there): team to save,
// chooser entries, text decoding, text lengths, the team Load selects, then the texts.
Bytes workingCopy(std::size_t size, int mode, const Bytes &name, const Bytes &shortName,
                  const std::string &chooserText, int team)
{
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = std::uint8_t(0x41 + i % 23);
    // The reader takes the two bytes modulo 329 and subtracts 2, so team 324 is stored as 326 (01
    // 46) and comes back as 324. The fixed 9, 12 and 7 below come back as 7, 10 and 5.
    const int saved = team + 2;
    const std::uint8_t controls[12] = {std::uint8_t(saved >> 8),
                                       std::uint8_t(saved),
                                       0,
                                       9,
                                       0,
                                       12,
                                       std::uint8_t(mode),
                                       std::uint8_t(name.size()),
                                       std::uint8_t(shortName.size()),
                                       std::uint8_t(chooserText.size()),
                                       0,
                                       7};
    std::memcpy(data.data(), controls, sizeof controls);
    // The reader finds each text by adding up the lengths before it, so this order must match. It
    // takes the short name's length modulo 16: one of 16 bytes or more would shift the chooser
    // text.
    Bytes texts = name;
    texts.insert(texts.end(), shortName.begin(), shortName.end());
    texts.insert(texts.end(), chooserText.begin(), chooserText.end());
    std::memcpy(data.data() + 16, texts.data(), std::min(texts.size(), kFirstRecord - 16));

    for (int t = 0; t < kTeams; ++t) {
        const std::size_t record = kFirstRecord + kRecordSize * t;
        // 0xC9 is a capital E with acute in Windows-1252, so every seventh team has a name outside
        // ASCII.
        const std::string teamName = (t % 7 == 0 ? "\xC9quipe " : "Club ") + std::to_string(t);
        std::memcpy(data.data() + record, teamName.c_str(), teamName.size() + 1);
        // Three digits and snprintf's zero fill the array; the zero is not copied, so the byte
        // after the short name keeps its filler.
        char shortField[4];
        std::snprintf(shortField, sizeof shortField, "%03d", t);
        std::memcpy(data.data() + record + kShortNameInRecord, shortField, 3);
        // The cast keeps the low eight bits: team 85 gets 255, team 86 gets 2.
        data[kFirstSlot + kSlotEntrySize * t] = std::uint8_t(t * 3);
    }
    return data;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: make_fuzz_seeds OUT\n", stderr);
        return 2;
    }
    try {
        const fs::path out = argv[1];
        for (const char *target : {"container", "working_copy", "packed_check", "team_tables"}) {
            fs::create_directories(out / target);
            put(out / target / "empty", {});
            put(out / target / "one-byte", {0x00});
        }

        Bytes mixed = text("player team goal keeper striker cup score match season\n");
        for (int i = 0; i < 700; ++i)
            mixed.push_back(std::uint8_t(i * 37 + (i >> 3)));
        // Larger than the tool's output buffer (256 KiB), so decoding takes more than one round.
        const Bytes zeros(300000, 0);
        const struct
        {
            const char *name;
            Bytes bytes;
        } containers[] = {
            {"little-endian", container(mixed, true)},
            {"big-endian", container(mixed, false)},
            {"little-endian-empty", container({}, true)},
            {"big-endian-empty", container({}, false)},
            {"little-endian-300k-zeros", container(zeros, true)},
        };
        int mode = 0;
        for (const auto &c : containers) {
            put(out / "container" / c.name, c.bytes);
            // A packed_check seed is a container with one more byte in front, counting from 0 to 4
            // over the list.
            Bytes withMode = {std::uint8_t(mode++)};
            withMode.insert(withMode.end(), c.bytes.begin(), c.bytes.end());
            put(out / "packed_check" / c.name, withMode);
        }

        put(out / "working_copy" / "smallest-windows-1252",
            workingCopy(kMinWorkingCopy, 0, text("Ol\xE9 \x80 FC"), text("OLE"), "12", 5));
        put(out / "working_copy" / "utf8-last-team",
            workingCopy(60000, 1, text("\xC3\x96lfabrik \xE2\x82\xAC"), text("\xC3\x96LF"),
                        " &H1f ", 324));
        // Units are stored low byte first: "Roma", then the surrogate pair D83D DE00. The chooser
        // text "1e2" is decoded as UTF-16 too, so its odd third byte is dropped.
        const Bytes utf16Name = {'R', 0, 'o', 0, 'm', 0, 'a', 0, 0x3D, 0xD8, 0x00, 0xDE};
        put(out / "working_copy" / "utf16-surrogates",
            workingCopy(60000, 2, utf16Name, {'R', 0, 'O', 0, 'M', 0}, "1e2", 0));
        put(out / "team_tables" / "utf8",
            text("index,name,short,slot\n12,\"Krak\xC3\xB3w, \"\"KS\"\"\",KR,7\n13,,,\n"));
        // Here the columns come in another order, short is left out, and the row holds the highest
        // slot and the last team.
        put(out / "team_tables" / "bom-semicolons",
            text("\xEF\xBB\xBFslot;index;name\r\n255;324;Z\xC3\xBCrich \xE2\x82\xAC\r\n"));
        // C6 D8 cannot occur in UTF-8, and the quoted name holds a line break, so one row spans
        // two lines.
        put(out / "team_tables" / "windows-1252",
            text("index,short,name\r\n0,\xC6\xD8,\"two\r\nlines \x80\"\r\n"));
        // The first name is valid UTF-8 and the second is not, since the byte FC never occurs in
        // UTF-8.
        put(out / "team_tables" / "mixed", text("index,name\n1,Krak\xC3\xB3w\n2,Z\xFCrich\n"));
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.what());
        return 1;
    }
}
