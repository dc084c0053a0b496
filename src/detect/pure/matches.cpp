#include "detect/pure/matches.h"

#include <cwchar>

namespace {

constexpr wchar_t CONEMU_CHECK_TAIL[] = L"\" /GUIMACRO IsConEmu > nul:";

bool ListContains(const DWORD* list, int count, DWORD id) {
    for (int i = 0; i < count; ++i)
        if (list[i] == id) return true;
    return false;
}

}  // namespace

int FindAncestorSlot(DWORD self, ParentFunction parentOf, const DWORD* slotIds, int slots, DWORD* child) {
    if (!parentOf || !slotIds) return NO_CANDIDATE_SLOT;
    // Ids seen on the walk: a parent id met again means the ids loop (ids
    // are reused), and the walk would go round for ever.
    DWORD walked[MAX_ANCESTOR_WALK];
    int steps = 0;
    DWORD below = self;
    int parent = parentOf(static_cast<int>(self));
    walked[steps++] = self;
    for (;;) {
        if (parent == -1 || parent == 0 || static_cast<DWORD>(parent) == below) return NO_CANDIDATE_SLOT;
        for (int slot = 0; slot < slots; ++slot) {
            if (slotIds[slot] == static_cast<DWORD>(parent)) {
                if (child) *child = below;
                return slot;
            }
        }
        if (ListContains(walked, steps, static_cast<DWORD>(parent)) || steps == MAX_ANCESTOR_WALK)
            return NO_CANDIDATE_SLOT;
        walked[steps++] = static_cast<DWORD>(parent);
        below = static_cast<DWORD>(parent);
        parent = parentOf(parent);
    }
}

bool Console2Hosts(DWORD self, DWORD child, DWORD consoleOwner) { return child == self || consoleOwner == child; }

int FindAttachedSlot(const DWORD* attached, int count, const DWORD* slotIds, int slots) {
    if (!attached || !slotIds) return NO_CANDIDATE_SLOT;
    for (int i = 0; i < count; ++i) {
        if (attached[i] == 0) continue;
        for (int slot = 0; slot < slots; ++slot)
            if (slotIds[slot] == attached[i]) return slot;
    }
    return NO_CANDIDATE_SLOT;
}

HWND FirstWindowOwnedBy(const WindowClassSearch& search, const DWORD* ancestors, int count) {
    if (!search.Windows || !search.ProcessIds || !ancestors) return nullptr;
    for (UINT i = 0; i < search.Count && i < search.Capacity; ++i) {
        if (search.ProcessIds[i] != 0 && ListContains(ancestors, count, search.ProcessIds[i])) return search.Windows[i];
    }
    return nullptr;
}

bool RootOwnerIsTerminal(const TerminalFacts& facts) {
    return facts.RootOwner && facts.RootOwner != facts.Console && facts.RootOwnerTopLevel && facts.RootOwnerVisible;
}

bool IsTerminalCandidate(const TopLevelWindow& window, DWORD self) {
    return window.Window && window.Visible && !window.Owned && !window.ToolWindow && window.ProcessId != self;
}

HWND ChooseAncestorsWindow(const TerminalFacts& facts) {
    if (!facts.Ancestors || facts.AncestorCount < 2 || !facts.Windows) return nullptr;
    const DWORD self = facts.Ancestors[0];
    for (int a = 1; a < facts.AncestorCount; ++a) {
        const DWORD process = facts.Ancestors[a];
        if (process == 0) continue;
        if (facts.ShellProcess != 0 && process == facts.ShellProcess) return nullptr;
        HWND first = nullptr;
        bool previousFits = false, foregroundFits = false;
        for (int w = 0; w < facts.WindowCount; ++w) {
            const TopLevelWindow& window = facts.Windows[w];
            if (window.ProcessId != process || !IsTerminalCandidate(window, self)) continue;
            if (!first) first = window.Window;
            previousFits = previousFits || window.Window == facts.Previous;
            foregroundFits = foregroundFits || window.Window == facts.Foreground;
        }
        if (!first) continue;  // a helper with no window of its own
        // One process may own several such windows (one VS Code process owns
        // all of its windows): the one found before is kept, so that the
        // search does not follow the user to another of them.
        if (previousFits) return facts.Previous;
        if (foregroundFits) return facts.Foreground;
        return first;
    }
    return nullptr;
}

HWND ChooseTerminalWindow(const TerminalFacts& facts) {
    if (RootOwnerIsTerminal(facts)) return facts.RootOwner;
    return ChooseAncestorsWindow(facts);
}

bool FormatConEmuCheck(LPCWSTR conEmuCPath, LPWSTR command, size_t capacity) {
    if (!command || capacity == 0) return false;
    command[0] = L'\0';
    if (!conEmuCPath) return false;
    const size_t pathLength = wcslen(conEmuCPath);
    const size_t tailLength = wcslen(CONEMU_CHECK_TAIL);
    if (1 + pathLength + tailLength + 1 > capacity) return false;
    command[0] = L'"';
    wmemcpy(command + 1, conEmuCPath, pathLength);
    wmemcpy(command + 1 + pathLength, CONEMU_CHECK_TAIL, tailLength + 1);
    return true;
}

HWND WindowFromHandleValue(DWORD value) {
    // A window handle handed between 32- and 64-bit processes is its low 32
    // bits, sign-extended to the pointer's width, as Windows does it; in the
    // 32-bit build the conversion changes nothing.
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(static_cast<LONG>(value)));
}

void FormatWindowValue(LPWSTR buffer, HWND window, bool upperCase) {
    if (!window) {
        buffer[0] = L'0';
        buffer[1] = L'\0';
        return;
    }
    // A window handle carries 32 significant bits between processes of both
    // widths (the upper half of a 64-bit one is the sign of the lower), so
    // the low 32 bits name the window, and the text stays ten characters.
    const UINT value = static_cast<UINT>(reinterpret_cast<UINT_PTR>(window));
    const wchar_t* digits = upperCase ? L"0123456789ABCDEF" : L"0123456789abcdef";
    buffer[0] = L'0';
    buffer[1] = L'x';
    for (int i = 0; i < 8; ++i) buffer[2 + i] = digits[(value >> (28 - 4 * i)) & 0xF];
    buffer[10] = L'\0';
}
