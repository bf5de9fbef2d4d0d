#include "tools/driver/driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kDialogTitle = "Daily Calorie Needs Calculator";

struct WindowSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK MatchDialog(HWND window, LPARAM parameter) {
  WindowSearch& search = *reinterpret_cast<WindowSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search.processId || !IsWindowVisible(window)) return TRUE;
  char className[32] = {};
  GetClassNameA(window, className, sizeof className);
  if (std::strcmp(className, "#32770") != 0) return TRUE;
  char title[64] = {};
  GetWindowTextA(window, title, sizeof title);
  if (std::strcmp(title, kDialogTitle) != 0) return TRUE;
  search.found = window;
  return FALSE;
}

HWND FindDialogOf(DWORD processId) {
  WindowSearch search = {processId, nullptr};
  EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void SendKey(WORD virtualKey, bool up) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan =
      static_cast<WORD>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof input);
}

// A provocation for the soak, never set by the tests: CALORIES_DRIVER_SLOW_MS
// holds each modifier and each mouse button down that long before the key or
// the release, as a slow hand or a loaded machine would, so that any X event
// a dialog's thread handles meanwhile shows what it does to the input.
void HoldDown() {
  static const long slowMs = [] {
    const char* text = std::getenv("CALORIES_DRIVER_SLOW_MS");
    return text != nullptr ? std::strtol(text, nullptr, 10) : 0L;
  }();
  if (slowMs > 0) Sleep(static_cast<DWORD>(slowMs));
}

// Pointer input at a screen point, in SendInput's absolute coordinates.
INPUT PointerAt(POINT screen, DWORD flags) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dx =
      static_cast<LONG>((screen.x * 65535LL + width / 2) / (width - 1));
  input.mi.dy =
      static_cast<LONG>((screen.y * 65535LL + height / 2) / (height - 1));
  input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  return input;
}

// Wine passes a pointer move of SendInput on to the X server as a warp.
void MovePointer(POINT screen) {
  INPUT input = PointerAt(screen, 0);
  SendInput(1, &input, sizeof input);
}

// Puts the pointer near the screen's bottom right corner, off every dialog
// (they open centred), so that no dialog sees it enter as it opens or
// closes. Two moves, as Wine warps the X pointer only when its own idea of
// the position changes, and that idea may be stale.
void ParkPointer() {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  MovePointer({width - 20, height - 20});
  MovePointer({width - 10, height - 10});
}

// Shift alone, which nothing in the dialog acts on, held while a change that
// brings the dialog's thread an X FocusIn or EnterNotify is under way:
// handling that event lets go of it, as of any key the X server does not
// know to be down. Its release is the sign that the event has been handled.
constexpr WORD kMarkerKey = VK_SHIFT;

void HoldMarker() { SendKey(kMarkerKey, false); }

// Waits until the dialog's thread has let go of the marker, or for at most
// timeoutMs; lets go of it in any case.
bool AwaitMarkerRelease(DWORD timeoutMs) {
  const bool released = WaitUntil(
      [] { return (GetAsyncKeyState(kMarkerKey) & 0x8000) == 0; }, timeoutMs);
  SendKey(kMarkerKey, true);
  return released;
}

// How long an entering may go unhandled before the pointer enters again: a
// dialog's thread that had already read its X events off the connection
// sleeps until something new arrives on it.
constexpr DWORD kNudgeMs = 2000;

// Enters the dialog at a point from off it with the marker held, again
// every kNudgeMs, until its thread has handled an entering. Gives the number
// of enterings it took, or 0 when none was handled in time.
int EnterUntilHandled(const RunningProgram& program, POINT point,
                      const char* event) {
  const ULONGLONG deadline = GetTickCount64() + kLongWaitMs;
  int tries = 0;
  do {
    ParkPointer();
    HoldMarker();
    MovePointer(point);
    ++tries;
    if (AwaitMarkerRelease(kNudgeMs)) return tries;
    std::fprintf(stderr,
                 "driver: an entering was not handled in %lu ms; entering "
                 "again\n",
                 kNudgeMs);
  } while (GetTickCount64() < deadline);
  std::fprintf(stderr,
               "driver: waited %lu ms for the dialog's thread to handle %s "
               "(the marker key was still down); %s\n",
               kLongWaitMs, event, FocusReport(program).c_str());
  return 0;
}

// What the dialog's thread has: its active and focus windows (none when
// the thread is gone).
GUITHREADINFO ThreadInfoOf(const RunningProgram& program) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(program.process.dwThreadId, &info);
  return info;
}

bool IsActive(const RunningProgram& program) {
  const GUITHREADINFO info = ThreadInfoOf(program);
  return GetForegroundWindow() == program.dialog &&
         info.hwndActive == program.dialog && info.hwndFocus != nullptr &&
         (info.hwndFocus == program.dialog ||
          IsChild(program.dialog, info.hwndFocus));
}

bool AwaitActive(const RunningProgram& program) {
  if (WaitUntil([&] { return IsActive(program); }, kLongWaitMs)) return true;
  std::fprintf(stderr,
               "driver: waited %lu ms for the dialog to be the foreground "
               "window with its thread's focus in it; %s\n",
               kLongWaitMs, FocusReport(program).c_str());
  return false;
}

// A point of the dialog's caption, where a pointer does nothing.
POINT CaptionOf(HWND dialog) {
  RECT rect = {};
  GetWindowRect(dialog, &rect);
  return {(rect.left + rect.right) / 2,
          rect.top + GetSystemMetrics(SM_CYFIXEDFRAME) +
              GetSystemMetrics(SM_CYCAPTION) / 2};
}

// Waits until the dialog's thread has handled every X event it had coming:
// the pointer enters its caption from off the dialog with the marker held,
// and the entering, queued behind those events, lets go of the marker. At
// least twice, the last time at the first entering: a dialog's thread may
// still hold the X events of its mapping, and handling them asks the X
// server for the focus, whose FocusIn the second entering comes after; an
// entering made again may leave the one before it still to be handled.
bool AwaitXEventsHandled(const RunningProgram& program, const char* change) {
  const ULONGLONG deadline = GetTickCount64() + kLongWaitMs;
  for (int round = 1;; ++round) {
    const int tries =
        EnterUntilHandled(program, CaptionOf(program.dialog), change);
    ParkPointer();
    if (tries == 0) return false;
    if (round >= 2 && tries == 1) return true;
    if (GetTickCount64() > deadline) {
      std::fprintf(stderr,
                   "driver: for %lu ms no entering of the dialog was handled "
                   "at the first try, after %s; %s\n",
                   kLongWaitMs, change, FocusReport(program).c_str());
      return false;
    }
  }
}

// Makes the dialog the foreground window and waits until its thread has
// handled its X events with the dialog still active. Handling a FocusOut
// left over from an earlier loss of the X focus gives the foreground to the
// desktop (Wine's X11 driver does so when the foreground window loses the X
// focus), so the dialog is brought back and the wait made again, until it
// holds or the time runs out.
bool SettleInFront(const RunningProgram& program, const char* change) {
  const ULONGLONG deadline = GetTickCount64() + kLongWaitMs;
  for (;;) {
    if (GetForegroundWindow() != program.dialog)
      SetForegroundWindow(program.dialog);
    if (!AwaitActive(program) || !AwaitXEventsHandled(program, change))
      return false;
    if (IsActive(program)) return true;
    if (GetTickCount64() > deadline) {
      std::fprintf(stderr,
                   "driver: for %lu ms the dialog lost the foreground as its "
                   "thread handled its X events; %s\n",
                   kLongWaitMs, FocusReport(program).c_str());
      return false;
    }
  }
}

}  // namespace

std::string ProgramPath() {
  if (const char* path = std::getenv("CALORIES_EXE")) return path;
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string path = self;
  path.resize(path.find_last_of("\\/") + 1);
  return path + "DailyCalories.exe";
}

bool StartProgram(RunningProgram& program, const std::string& exe,
                  const std::string& arguments) {
  std::memset(&program, 0, sizeof program);
  std::string commandLine = "\"" + exe + "\"";
  if (!arguments.empty()) commandLine += " " + arguments;
  std::vector<char> mutableLine(commandLine.begin(), commandLine.end());
  mutableLine.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  // Off every dialog, so that none sees the pointer enter as it maps.
  ParkPointer();
  if (!CreateProcessA(exe.c_str(), mutableLine.data(), nullptr, nullptr, FALSE,
                      0, nullptr, nullptr, &startup, &program.process)) {
    std::fprintf(stderr, "driver: cannot start %s (error %lu)\n", exe.c_str(),
                 GetLastError());
    return false;
  }
  const DWORD processId = program.process.dwProcessId;
  WaitUntil(
      [&] { return (program.dialog = FindDialogOf(processId)) != nullptr; },
      kLongWaitMs);
  QueryPerformanceCounter(&program.shown);
  if (program.dialog == nullptr) {
    std::fprintf(stderr, "driver: waited %lu ms for the dialog of %s to show\n",
                 kLongWaitMs, exe.c_str());
    KillProgram(program);
    return false;
  }
  if (!SettleInFront(program, "the X events of its start")) {
    KillProgram(program);
    return false;
  }
  return true;
}

long WaitForExit(RunningProgram& program, DWORD timeoutMs) {
  if (program.process.hProcess == nullptr) return -1;
  if (WaitForSingleObject(program.process.hProcess, timeoutMs) !=
      WAIT_OBJECT_0) {
    std::fprintf(stderr, "driver: waited %lu ms for the program to end; %s\n",
                 timeoutMs, FocusReport(program).c_str());
    KillProgram(program);
    return -1;
  }
  DWORD code = 0;
  GetExitCodeProcess(program.process.hProcess, &code);
  CloseHandle(program.process.hThread);
  CloseHandle(program.process.hProcess);
  program.process.hProcess = nullptr;
  return static_cast<long>(code);
}

void KillProgram(RunningProgram& program) {
  if (program.process.hProcess == nullptr) return;
  TerminateProcess(program.process.hProcess, 99);
  WaitForSingleObject(program.process.hProcess, 10000);
  CloseHandle(program.process.hThread);
  CloseHandle(program.process.hProcess);
  program.process.hProcess = nullptr;
}

HWND Control(const RunningProgram& program, int id) {
  return GetDlgItem(program.dialog, id);
}

std::string TextOf(HWND window) {
  char text[512] = {};
  // WM_GETTEXT is marshalled across processes; GetWindowText would not ask
  // another process's window for its text.
  SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

bool IsShown(HWND window) {
  return (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

HWND FocusOf(const RunningProgram& program) {
  return ThreadInfoOf(program).hwndFocus;
}

std::string FocusReport(const RunningProgram& program) {
  const GUITHREADINFO info = ThreadInfoOf(program);
  char report[160];
  std::snprintf(report, sizeof report,
                "seen: foreground %p (the dialog is %p), active %p, focus %p "
                "(control %d)",
                static_cast<void*>(GetForegroundWindow()),
                static_cast<void*>(program.dialog),
                static_cast<void*>(info.hwndActive),
                static_cast<void*>(info.hwndFocus),
                info.hwndFocus != nullptr ? GetDlgCtrlID(info.hwndFocus) : 0);
  return report;
}

int SelectionOf(HWND list) {
  return static_cast<int>(SendMessageA(list, CB_GETCURSEL, 0, 0));
}

bool Activate(const RunningProgram& program) {
  // Even when it is in front already: it may have come there by another
  // program's ending, with X events of its own still to handle.
  return SettleInFront(program, "the X events of its activation");
}

void PressKey(WORD virtualKey, bool shift, bool alt) {
  if (shift) SendKey(VK_SHIFT, false);
  if (alt) SendKey(VK_MENU, false);
  if (shift || alt) HoldDown();
  SendKey(virtualKey, false);
  SendKey(virtualKey, true);
  if (alt) SendKey(VK_MENU, true);
  if (shift) SendKey(VK_SHIFT, true);
}

void TypeText(const char* text) {
  for (; *text != '\0'; ++text) {
    const SHORT scan = VkKeyScanA(*text);
    const WORD key = static_cast<WORD>(LOBYTE(scan));
    const bool shift = (HIBYTE(scan) & 1) != 0;
    PressKey(key, shift);
  }
}

bool TabTo(const RunningProgram& program, HWND expected, bool backwards) {
  PressKey(VK_TAB, backwards);
  if (WaitUntil([&] { return FocusOf(program) == expected; })) return true;
  std::fprintf(stderr, "driver: %s did not bring the focus to control %d; %s\n",
               backwards ? "Shift+Tab" : "Tab", GetDlgCtrlID(expected),
               FocusReport(program).c_str());
  return false;
}

bool ClickAt(const RunningProgram& program, POINT screen) {
  // From off the dialog, so that the move in is an entering, whose X event
  // is handled before the button goes down.
  if (EnterUntilHandled(program, screen, "the pointer's entering") == 0)
    return false;
  // Each button event carries its point too.
  INPUT down = PointerAt(screen, MOUSEEVENTF_LEFTDOWN);
  INPUT up = PointerAt(screen, MOUSEEVENTF_LEFTUP);
  SendInput(1, &down, sizeof down);
  HoldDown();
  SendInput(1, &up, sizeof up);
  return true;
}

POINT CenterOf(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

POINT CloseBoxOf(HWND dialog) {
  RECT rect = {};
  GetWindowRect(dialog, &rect);
  const int frame = GetSystemMetrics(SM_CXFIXEDFRAME);
  const int button = GetSystemMetrics(SM_CXSIZE);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  return {rect.right - frame - button / 2,
          rect.top + GetSystemMetrics(SM_CYFIXEDFRAME) + caption / 2};
}
