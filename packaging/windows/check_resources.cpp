// Reads back the Windows resources of the four programs in a folder as Windows itself reads them:
// the version details Explorer shows, the icon group, and the manifest the loader applies. Used
// by the Windows tests on the build and by scripts/build-windows on the unpacked zip.
// Usage: check_resources VERSION FOLDER
// Exit status: 0 all as expected, 1 something missing or wrong (each finding printed), 2 usage.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Program
{
    // Serves both as the name appended to the folder and as the text expected in OriginalFilename.
    const wchar_t *file;
    const wchar_t *internalName;
    bool icon; // the window programs, which users start from Explorer
};

// The main loop and the count in the closing message both follow this table, so a new row needs no
// other change there.
constexpr Program kPrograms[] = {
    {L"ZelmorEdit.exe", L"ZelmorEdit", true},
    {L"ScoreUnpack.exe", L"ScoreUnpack", true},
    {L"zelmor-teams.exe", L"zelmor-teams", false},
    {L"zlib2.dll", L"zlib2", false},
};

// Must stay in ascending order, because checkIcon compares it with a sorted list. The message
// there spells the sizes out again and has to change along with it.
constexpr int kIconSizes[] = {16, 24, 32, 48, 256};

// Windows 10 and 11 share one identifier in a manifest's compatibility section.
constexpr GUID kWindows10 = {
    0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}};

#pragma pack(push, 2)
struct GroupIconHeader
{
    WORD reserved;
    WORD type;
    WORD count;
};
// Two-byte packing gives the 14 bytes an entry takes in the resource. With default alignment the
// compiler would pad it to 16, and each entry after the first would be read from the wrong place.
struct GroupIconEntry
{
    BYTE width; // 0 for 256
    BYTE height;
    BYTE colorCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInRes;
    // The number of the RT_ICON resource that holds this entry's image.
    WORD id;
};
#pragma pack(pop)

std::string narrow(const std::wstring &text)
{
    // The first call measures, the second converts. The length is passed explicitly, so no
    // terminating zero is counted, and a failed or empty conversion gives an empty string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string result(size_t(std::max(size, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), result.data(), size, nullptr,
                        nullptr);
    return result;
}

class Findings
{
public:
    void add(const wchar_t *file, const std::wstring &what)
    {
        // Findings are printed as they are made; the count alone decides the exit status.
        std::printf("check_resources: %s: %s\n", narrow(file).c_str(), narrow(what).c_str());
        ++m_count;
    }
    int count() const { return m_count; }

private:
    int m_count = 0;
};

// "1.2" -> {1, 2, 0, 0}; false for anything but one to four dot-separated numbers.
bool versionNumbers(const std::wstring &version, WORD numbers[4])
{
    std::fill(numbers, numbers + 4, WORD(0));
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        // Without a further dot find returns npos, which min turns into the end of the text.
        const size_t end = std::min(version.find(L'.', start), version.size());
        // An empty part is refused, which covers an empty version, "1..2" and a trailing dot as in
        // "1.2.". Five digits at most keep value from overflowing before the range test below.
        if (end == start || end - start > 5)
            return false;
        unsigned long value = 0;
        for (size_t k = start; k < end; ++k) {
            if (version[k] < L'0' || version[k] > L'9')
                return false;
            value = value * 10 + unsigned(version[k] - L'0');
        }
        if (value > 0xFFFF)
            return false;
        numbers[i] = WORD(value);
        if (end == version.size())
            return true;
        start = end + 1;
    }
    // Reached when a dot follows the fourth number, as in "1.2.3.4.5".
    return false;
}

void checkVersion(const std::wstring &path, const Program &program, const std::wstring &version,
                  Findings &findings)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<BYTE> data(size);
    // The size is tested first, so a file without the resource is not read into an empty buffer.
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, data.data())) {
        findings.add(program.file,
                     L"no version resource (error " + std::to_wstring(GetLastError()) + L")");
        return;
    }

    // VerQueryValueW hands out pointers into data, so fixed, translation and value hold only as
    // long as that buffer does.
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    WORD expected[4];
    // The answer can be ignored because wmain has already refused a version that does not parse.
    versionNumbers(version, expected);
    // MAKELONG takes the low word first. Version 1.2 gives 0x00010002 here and 0 for the low half,
    // as missing parts count as zero.
    const DWORD expectedHigh = MAKELONG(expected[1], expected[0]);
    const DWORD expectedLow = MAKELONG(expected[3], expected[2]);
    // The chain reports the first fault of the fixed part, and the strings are still checked after
    // it.
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void **>(&fixed), &length) ||
        length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != 0xFEEF04BD) {
        findings.add(program.file, L"the version resource has no fixed part");
    } else if (fixed->dwFileVersionMS != expectedHigh || fixed->dwFileVersionLS != expectedLow ||
               fixed->dwProductVersionMS != expectedHigh ||
               fixed->dwProductVersionLS != expectedLow) {
        findings.add(program.file, L"file or product version numbers are not " + version);
    } else if (fixed->dwFileType != VFT_APP) {
        findings.add(program.file, L"the version resource does not call it an application");
    }

    // The strings of the first translation, the one Explorer shows.
    WORD *translation = nullptr;
    // The value is a list of pairs of language and code page. One whole pair, four bytes, must be
    // there before both words are read.
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void **>(&translation), &length) ||
        length < 2 * sizeof(WORD)) {
        findings.add(program.file, L"the version resource names no translation");
        return;
    }
    wchar_t block[64];
    // The strings lie under a key of eight hex digits: language 0x0409 with code page 0x04b0 gives
    // \StringFileInfo\040904b0\.
    std::swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
    struct Field
    {
        const wchar_t *name;
        std::wstring expected; // empty: any text but none
    };
    const Field fields[] = {
        {L"ProductName", L"ZelmorEdit"},
        {L"ProductVersion", version},
        {L"FileVersion", version},
        {L"OriginalFilename", program.file},
        {L"InternalName", program.internalName},
        {L"FileDescription", L""},
    };
    for (const Field &field : fields) {
        wchar_t *value = nullptr;
        // For strings the length counts characters. An empty text is treated like a missing one,
        // so value is compared only when it holds something.
        if (!VerQueryValueW(data.data(), (std::wstring(block) + field.name).c_str(),
                            reinterpret_cast<void **>(&value), &length) ||
            length == 0 || value[0] == L'\0') {
            findings.add(program.file, std::wstring(L"the version resource has no ") + field.name);
        } else if (!field.expected.empty() && field.expected != value) {
            findings.add(program.file, std::wstring(field.name) + L" is \"" + value +
                                           L"\", not \"" + field.expected + L"\"");
        }
    }
}

// The group IDI_ICON1 (Explorer shows the first group; Qt loads this name for its windows) holds
// each size once, in 32 bits, and each image decodes to its size.
void checkIcon(HMODULE module, const Program &program, Findings &findings)
{
    HRSRC groupInfo = FindResourceW(module, L"IDI_ICON1", RT_GROUP_ICON);
    const auto *header =
        groupInfo
            ? static_cast<const GroupIconHeader *>(LockResource(LoadResource(module, groupInfo)))
            : nullptr;
    // The header's size is tested before its count is used, then the room for all entries: five of
    // them need 6 + 5 * 14 = 76 bytes. This keeps the loop below inside the resource.
    if (!header || SizeofResource(module, groupInfo) < sizeof(GroupIconHeader) ||
        SizeofResource(module, groupInfo) <
            sizeof(GroupIconHeader) + header->count * sizeof(GroupIconEntry)) {
        findings.add(program.file, L"no icon group IDI_ICON1");
        return;
    }
    const auto *entries = reinterpret_cast<const GroupIconEntry *>(header + 1);
    std::vector<int> sizes;
    for (WORD i = 0; i < header->count; ++i) {
        const GroupIconEntry &entry = entries[i];
        const int size = entry.width ? entry.width : 256;
        const std::wstring name = L"icon " + std::to_wstring(size) + L" px";
        // Recorded before the image is looked at, so a bad image gives its own finding and does
        // not also make the size look absent.
        sizes.push_back(size);
        // The raw bytes are compared, which works for 256 as well, where both are 0.
        if (entry.height != entry.width || entry.bitCount != 32)
            findings.add(program.file, name + L" is not square in 32 bits");
        HRSRC imageInfo = FindResourceW(module, MAKEINTRESOURCEW(entry.id), RT_ICON);
        void *image = imageInfo ? LockResource(LoadResource(module, imageInfo)) : nullptr;
        if (!image || SizeofResource(module, imageInfo) != entry.bytesInRes) {
            findings.add(program.file, name + L": its image is missing or of another length");
            continue;
        }
        HICON icon = CreateIconFromResourceEx(static_cast<BYTE *>(image), entry.bytesInRes, TRUE,
                                              0x00030000, size, size, LR_DEFAULTCOLOR);
        // Both structures start zeroed, so the cleanup below finds null handles when GetIconInfo
        // fails or is not reached.
        ICONINFO iconInfo{};
        BITMAP bitmap{};
        // An icon without a colour bitmap is measured by its mask.
        if (!icon || !GetIconInfo(icon, &iconInfo) ||
            !GetObjectW(iconInfo.hbmColor ? iconInfo.hbmColor : iconInfo.hbmMask, sizeof bitmap,
                        &bitmap) ||
            bitmap.bmWidth != size) {
            findings.add(program.file, name + L": Windows cannot read its image");
        }
        // GetIconInfo makes copies of both bitmaps that belong to the caller. They are deleted
        // separately from the icon, and also after a finding.
        if (iconInfo.hbmColor)
            DeleteObject(iconInfo.hbmColor);
        if (iconInfo.hbmMask)
            DeleteObject(iconInfo.hbmMask);
        if (icon)
            DestroyIcon(icon);
    }
    // The order of entries in the group does not matter. Comparing both whole ranges also catches
    // a size that is missing, extra or there twice.
    std::sort(sizes.begin(), sizes.end());
    if (!std::equal(sizes.begin(), sizes.end(), std::begin(kIconSizes), std::end(kIconSizes))) {
        std::wstring listed;
        for (int size : sizes)
            listed += L" " + std::to_wstring(size);
        findings.add(program.file, L"the icon sizes are" + listed + L", not 16 24 32 48 256");
    }
}

std::wstring setting(HANDLE context, const wchar_t *space, const wchar_t *name)
{
    wchar_t value[128] = {};
    SIZE_T written = 0;
    // One character less than the array is offered, so the zeroed last one always ends the text.
    // The "(none)" for a failed query equals no expected value, so an absent setting becomes a
    // finding.
    if (!QueryActCtxSettingsW(0, context, space, name, value, 127, &written))
        return L"(none)";
    return value;
}

// The manifest as the loader reads it: a program whose manifest Windows cannot read does not
// start at all.
void checkManifest(const std::wstring &path, const Program &program, Findings &findings)
{
    ACTCTXW request{};
    request.cbSize = sizeof request;
    // Without this flag CreateActCtxW would ignore lpResourceName.
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = path.c_str();
    request.lpResourceName = MAKEINTRESOURCEW(1); // a program's own manifest
    HANDLE context = CreateActCtxW(&request);
    // Failure is INVALID_HANDLE_VALUE, not null. With no context there is nothing to query or
    // release, hence the early return.
    if (context == INVALID_HANDLE_VALUE) {
        findings.add(program.file, L"Windows reads no manifest from it (error " +
                                       std::to_wstring(GetLastError()) + L")");
        return;
    }

    // The findings from here on do not return, so that all settings are checked and the release at
    // the end is reached.
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel{};
    SIZE_T written = 0;
    if (!QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext, &runLevel,
                      sizeof runLevel, &written) ||
        runLevel.RunLevel != ACTCTX_RUN_LEVEL_AS_INVOKER || runLevel.UiAccess) {
        findings.add(program.file, L"the manifest does not ask to run as the invoker");
    }

    // The element layout grew in later Windows versions: look for the identifier's bytes.
    std::vector<BYTE> compatibility(4096);
    // Points into the buffer that the query below fills, so the vector must not be resized in
    // between.
    const auto *header = reinterpret_cast<const ACTIVATION_CONTEXT_COMPATIBILITY_INFORMATION *>(
        compatibility.data());
    const BYTE *windows10 = reinterpret_cast<const BYTE *>(&kWindows10);
    // The order matters: the header and the buffer mean something only once the query has
    // succeeded. The search stops at the bytes written, and getting that end back means the
    // identifier was not found.
    if (!QueryActCtxW(0, context, nullptr, CompatibilityInformationInActivationContext,
                      compatibility.data(), compatibility.size(), &written) ||
        header->ElementCount == 0 ||
        std::search(compatibility.begin(), compatibility.begin() + std::min<SIZE_T>(written, 4096),
                    windows10, windows10 + sizeof kWindows10) ==
            compatibility.begin() + std::min<SIZE_T>(written, 4096)) {
        findings.add(program.file, L"the manifest does not name Windows 10/11 as supported");
    }

    // A setting is looked up by namespace and name together, so dpiAware has to be asked for in
    // the older namespace and the other two in the newer one.
    const wchar_t *const settings2005 = L"http://schemas.microsoft.com/SMI/2005/WindowsSettings";
    const wchar_t *const settings2016 = L"http://schemas.microsoft.com/SMI/2016/WindowsSettings";
    struct Setting
    {
        const wchar_t *space;
        const wchar_t *name;
        const wchar_t *expected;
    };
    const Setting expected[] = {
        {settings2016, L"longPathAware", L"true"},
        {settings2016, L"dpiAwareness", L"PerMonitorV2"},
        {settings2005, L"dpiAware", L"true/pm"},
    };
    for (const Setting &wanted : expected) {
        const std::wstring value = setting(context, wanted.space, wanted.name);
        // The comparison is exact, including upper and lower case.
        if (value != wanted.expected)
            findings.add(program.file, std::wstring(L"manifest setting ") + wanted.name + L" is " +
                                           value + L", not " + wanted.expected);
    }
    ReleaseActCtx(context);
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    WORD numbers[4];
    // The numbers are parsed here just to refuse a bad version; checkVersion works them out again
    // from the text.
    if (argc != 3 || !versionNumbers(argv[1], numbers)) {
        std::fprintf(stderr, "usage: check_resources VERSION FOLDER\n");
        return 2;
    }
    const std::wstring version = argv[1];
    std::wstring folder = argv[2];
    // File names are appended directly, so the folder needs a separator at its end; either kind is
    // accepted.
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';

    Findings findings;
    for (const Program &program : kPrograms) {
        const std::wstring path = folder + program.file;
        // A missing file gives one finding instead of a failure from each check, and the other
        // programs are still looked at.
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            findings.add(program.file, L"not found in " + folder);
            continue;
        }
        checkVersion(path, program, version, findings);
        checkManifest(path, program, findings);
        if (program.icon) {
            // Opened as data, the file is mapped for its resources without running its code or
            // loading the libraries it needs.
            HMODULE module = LoadLibraryExW(
                path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
            if (!module) {
                findings.add(program.file, L"cannot be opened for its resources");
                continue;
            }
            checkIcon(module, program, findings);
            // checkIcon reads resources straight from the mapping, so the module is freed only
            // after it has returned.
            FreeLibrary(module);
        }
    }
    if (findings.count() == 0)
        std::printf("check_resources: %d programs: version %s, manifest, icons as expected\n",
                    int(std::size(kPrograms)), narrow(version).c_str());
    return findings.count() == 0 ? 0 : 1;
}
