// The ancestor chain walk over tables of snapshot records, the console
// process list's growth, and the ConEmuC search over given paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "detect/pure/chain.h"

namespace {

// ---- Chain walk ----

struct Record {
    DWORD id;
    DWORD parent;
};

std::vector<PROCESSENTRY32W> Table(const std::vector<Record>& records) {
    std::vector<PROCESSENTRY32W> table;
    for (const Record& r : records) {
        PROCESSENTRY32W entry = {};
        entry.dwSize = sizeof entry;
        entry.th32ProcessID = r.id;
        entry.th32ParentProcessID = r.parent;
        table.push_back(entry);
    }
    return table;
}

// Creation times the fake lookup answers; an id missing here cannot be read.
std::map<DWORD, ULONGLONG> Times;
std::vector<DWORD> TimeQueries;

int FakeCreationTime(DWORD id, FILETIME* time) {
    TimeQueries.push_back(id);
    *time = FILETIME{};
    auto found = Times.find(id);
    if (found == Times.end()) return 0;
    time->dwHighDateTime = static_cast<DWORD>(found->second >> 32);
    time->dwLowDateTime = static_cast<DWORD>(found->second);
    return 1;
}

std::vector<DWORD> Walk(const std::vector<Record>& records, DWORD id, int limit = -1) {
    std::vector<PROCESSENTRY32W> table = Table(records);
    const int count = static_cast<int>(table.size());
    if (limit < 0) limit = count;
    std::vector<DWORD> chain(limit > 0 ? limit : 1, 0xDEADBEEF);
    TimeQueries.clear();
    const int length = WalkAncestorChain(table.data(), count, limit, id, FakeCreationTime, chain.data());
    chain.resize(length);
    return chain;
}

using Chain = std::vector<DWORD>;

// A high half set in every time, so that comparing only low halves would fail.
constexpr ULONGLONG T = 0x100000000ull;

TEST(AncestorChain, WalksUpWhileEachParentIsOlder) {
    Times = {{10, 3 * T}, {20, 2 * T}, {30, 1 * T}};
    EXPECT_EQ((Chain{10, 20, 30}), Walk({{5, 0}, {10, 20}, {20, 30}, {30, 0}}, 10));
}

TEST(AncestorChain, StopsCases) {
    struct Case {
        const char* what;
        std::vector<Record> records;
        std::map<DWORD, ULONGLONG> times;
        Chain expected;
    };
    const Case cases[] = {
        {"parent has ended", {{10, 99}, {20, 0}}, {{10, 3 * T}}, {10}},
        {"parent id reused by a younger process", {{10, 20}, {20, 30}, {30, 0}}, {{10, 3 * T}, {20, 4 * T}}, {10}},
        {"younger by the low half only", {{10, 20}, {20, 0}}, {{10, 3 * T + 5}, {20, 3 * T + 6}}, {10}},
        {"older by the high half despite a larger low half",
         {{10, 20}, {20, 0}},
         {{10, 3 * T + 1}, {20, 2 * T + 9}},
         {10, 20}},
        {"equal times are accepted", {{10, 20}, {20, 0}}, {{10, 3 * T}, {20, 3 * T}}, {10, 20}},
        {"parent id 0 ends the chain", {{10, 20}, {20, 0}, {0, 0}}, {}, {10, 20}},
        {"id not in the table", {{11, 20}, {20, 0}}, {}, {}},
        // Ids that loop while no time can be read: as many ids as records.
        {"loop without times", {{10, 20}, {20, 30}, {30, 10}, {40, 0}}, {}, {10, 20, 30, 10}},
        // The same loop with times: the oldest's parent is younger.
        {"loop with times", {{10, 20}, {20, 30}, {30, 10}}, {{10, 3 * T}, {20, 2 * T}, {30, 1 * T}}, {10, 20, 30}},
        {"own parent", {{10, 10}, {20, 0}}, {}, {10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Times = c.times;
        EXPECT_EQ(c.expected, Walk(c.records, 10));
    }
}

TEST(AncestorChain, AnUnreadableTimeAcceptsThatAncestorAndAllAbove) {
    // 20's time cannot be read; 30 is younger than 10 but is accepted, and no
    // further time is read.
    Times = {{10, 3 * T}, {30, 9 * T}, {40, 9 * T}};
    EXPECT_EQ((Chain{10, 20, 30, 40}), Walk({{10, 20}, {20, 30}, {30, 40}, {40, 0}}, 10));
    EXPECT_EQ((Chain{10, 20}), TimeQueries);
}

TEST(AncestorChain, AnUnreadableOwnTimeReadsNoOtherTime) {
    Times = {{20, 9 * T}};
    EXPECT_EQ((Chain{10, 20}), Walk({{10, 20}, {20, 0}}, 10));
    EXPECT_EQ((Chain{10}), TimeQueries);
}

TEST(AncestorChain, StopsAtTheLimit) {
    Times = {};
    EXPECT_EQ((Chain{10, 20}), Walk({{10, 20}, {20, 30}, {30, 0}}, 10, 2));
    EXPECT_EQ((Chain{10}), Walk({{10, 20}, {20, 30}, {30, 0}}, 10, 1));
    EXPECT_EQ((Chain{}), Walk({{10, 20}}, 10, 0));
}

TEST(FindProcessEntry, FirstRecordOfTheIdOrNull) {
    std::vector<PROCESSENTRY32W> table = Table({{10, 1}, {20, 2}, {20, 3}});
    const PROCESSENTRY32W* found = FindProcessEntry(table.data(), 3, 20);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(&table[1], found);
    EXPECT_EQ(nullptr, FindProcessEntry(table.data(), 3, 30));
    EXPECT_EQ(nullptr, FindProcessEntry(table.data(), 1, 20));  // beyond count
    EXPECT_EQ(nullptr, FindProcessEntry(table.data(), 0, 10));
    EXPECT_EQ(nullptr, FindProcessEntry(nullptr, 3, 10));
    table[0].th32ProcessID = 0;
    EXPECT_EQ(nullptr, FindProcessEntry(table.data(), 3, 0));
}

// ---- Console process list ----

// What the fake console reports at each call: the number of attached
// processes (ids 1000, 1001, ...). Like GetConsoleProcessList, it stores no
// id when they do not fit.
std::vector<DWORD> Counts;
std::vector<DWORD> Rooms;

DWORD WINAPI FakeProcessList(LPDWORD ids, DWORD room) {
    Rooms.push_back(room);
    const size_t call = std::min(Rooms.size() - 1, Counts.size() - 1);  // the last count repeats
    const DWORD count = Counts.empty() ? 0 : Counts[call];
    if (count <= room)
        for (DWORD i = 0; i < count; ++i) ids[i] = 1000 + i;
    return count;
}

std::vector<DWORD> ReadWith(const std::vector<DWORD>& counts) {
    Counts = counts;
    Rooms.clear();
    ConsoleProcessList list;
    ReadProcessIdList(FakeProcessList, &list);
    return std::vector<DWORD>(list.Ids.Get(), list.Ids.Get() + list.Count);
}

std::vector<DWORD> Ids(DWORD count) {
    std::vector<DWORD> ids;
    for (DWORD i = 0; i < count; ++i) ids.push_back(1000 + i);
    return ids;
}

TEST(ConsoleProcessList, GrowsUntilTheWholeListFits) {
    EXPECT_EQ(Ids(3), ReadWith({3}));
    EXPECT_EQ((std::vector<DWORD>{64}), Rooms);

    EXPECT_EQ(Ids(64), ReadWith({64}));
    EXPECT_EQ((std::vector<DWORD>{64}), Rooms);

    EXPECT_EQ(Ids(100), ReadWith({100}));
    EXPECT_EQ((std::vector<DWORD>{64, 100}), Rooms);

    // A process attaches between two reads: the room grows again.
    EXPECT_EQ(Ids(71), ReadWith({70, 71}));
    EXPECT_EQ((std::vector<DWORD>{64, 70, 71}), Rooms);

    // One leaves between two reads: the shorter list is what counts.
    EXPECT_EQ(Ids(66), ReadWith({70, 66}));
}

TEST(ConsoleProcessList, AFailedReadGivesAnEmptyList) {
    const std::vector<DWORD> none;
    EXPECT_EQ(none, ReadWith({0}));
    EXPECT_EQ(none, ReadWith({70, 0}));  // nothing from the first, too-small read
    // A count no console can have is no allocation request.
    EXPECT_EQ(none, ReadWith({0x7FFFFFFF}));
    EXPECT_EQ((std::vector<DWORD>{64}), Rooms);
}

// ---- ConEmuC search ----

std::map<DWORD, std::wstring> Paths;  // ids missing here cannot be read

void FakeModulePath(DWORD id, LPWSTR path, DWORD capacity) {
    path[0] = L'\0';
    auto found = Paths.find(id);
    if (found == Paths.end()) return;
    lstrcpynW(path, found->second.c_str(), static_cast<int>(capacity));
}

struct ConEmuCResult {
    int result;
    std::wstring path;
};

ConEmuCResult FindAmong(const std::vector<DWORD>& ids) {
    std::vector<wchar_t> out(MODULE_PATH_CHARS, L'\0');
    int result = FindConEmuCPathAmong(ids.data(), static_cast<int>(ids.size()), FakeModulePath, out.data());
    return {result, out.data()};
}

TEST(ConEmuCPath, TheFirstAttachedConEmuCDecidesWithItsWholePath) {
    Paths = {{1, L"Z:\\bin\\tcc.exe"},         {3, L"C:\\ConEmu\\ConEmuC.exe"},    {4, L"C:\\ConEmu\\ConEmuC64.exe"},
             {5, L"C:\\Tools\\conemuc64.EXE"}, {6, L"C:\\ConEmu\\NotConEmuC.exe"}, {7, L"C:\\ConEmuC.exe\\tcc.exe"}};
    struct Case {
        std::vector<DWORD> ids;
        int result;
        const wchar_t* path;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, 0, L"C:\\ConEmu\\ConEmuC.exe"},  // 2 cannot be read: passed over
        {{4, 3}, 0, L"C:\\ConEmu\\ConEmuC64.exe"},
        {{5}, 0, L"C:\\Tools\\conemuc64.EXE"},
        {{1, 2, 6, 7}, 1, L""},
        {{2}, 1, L""},
        {{}, 1, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first id " << (c.ids.empty() ? 0 : c.ids[0]));
        ConEmuCResult found = FindAmong(c.ids);
        EXPECT_EQ(c.result, found.result);
        EXPECT_EQ(c.path, found.path);
    }
    EXPECT_EQ(-1, FindConEmuCPathAmong(nullptr, 0, FakeModulePath, nullptr));
}

TEST(ConEmuCPath, APathOfTheFullRoomIsCopiedWhole) {
    std::wstring longPath = L"C:\\" + std::wstring(MODULE_PATH_CHARS - 1 - 3 - 12, L'd') + L"\\ConEmuC.exe";
    ASSERT_EQ(MODULE_PATH_CHARS - 1, longPath.size());
    Paths = {{9, longPath}};
    ConEmuCResult found = FindAmong({9});
    EXPECT_EQ(0, found.result);
    EXPECT_EQ(longPath, found.path);
}

}  // namespace
