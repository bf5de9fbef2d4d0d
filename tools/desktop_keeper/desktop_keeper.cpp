// Keeps the Wine session's desktop open, and its desktop process (explorer)
// running, from the session's start to its end.
//
// Left alone, Wine closes a desktop a second after its last program has
// left it, and the next program starts the desktop process anew and waits
// at most ten seconds for it. On a busy machine that wait can run out: the
// program then makes the desktop window itself, finds no graphics driver on
// it and can make no window at all. Here the desktop process is started
// once, waited for without a bound, and the desktop never closes between
// the session's programs.
//
//   desktop_keeper hold READY   starts the desktop process, waits until it
//                               is ready and a window can be made, creates
//                               the file READY (a Windows path), and stays
//                               until it is ended
#include <windows.h>

#include <cstring>

namespace {

// Starts the desktop process as Wine itself does: the 64-bit explorer, on
// this process's desktop, in the system folder.
bool StartDesktopProcess(HANDLE* process) {
  PVOID redirection = nullptr;
  const BOOL redirected = Wow64DisableWow64FsRedirection(&redirection);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  char command[] = "C:\\windows\\system32\\explorer.exe /desktop";
  const BOOL ok =
      CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr,
                     "C:\\windows\\system32", &startup, &started);
  if (redirected) Wow64RevertWow64FsRedirection(redirection);
  if (!ok) return false;
  CloseHandle(started.hThread);
  *process = started.hProcess;
  return true;
}

// Whether a program can make a window here: the first window loads the
// graphics driver that the desktop process announces. Not shown.
bool CanMakeAWindow() {
  const HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1,
                                      nullptr, nullptr, nullptr, nullptr);
  if (window == nullptr) return false;
  DestroyWindow(window);
  return true;
}

int Hold(const char* readyFile) {
  HANDLE desktopProcess = nullptr;
  if (!StartDesktopProcess(&desktopProcess)) return 1;
  // The desktop process waits for messages once its desktop window and
  // driver are set up. Nothing here may ask for the desktop window before:
  // that would start a second desktop process and wait for it with a bound.
  const DWORD idle = WaitForInputIdle(desktopProcess, INFINITE);
  CloseHandle(desktopProcess);
  if (idle != 0 || !CanMakeAWindow()) return 1;
  const HANDLE ready = CreateFileA(readyFile, GENERIC_WRITE, 0, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(ready);
  // Being on the desktop is what keeps it open.
  Sleep(INFINITE);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "hold") == 0) return Hold(argv[2]);
  return 2;
}
