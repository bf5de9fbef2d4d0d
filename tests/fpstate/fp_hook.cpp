// A WH_GETMESSAGE hook that reads the floating-point state of the thread it
// is installed on, inside that thread, when the thread takes the probe
// message from its queue (see fp_probe.h).
#include <windows.h>

#include "tests/fpstate/fp_probe.h"

extern "C" __declspec(dllexport) LRESULT CALLBACK
    GetMsgProc(int code, WPARAM wParam, LPARAM lParam) {
  // Read first, before any call could change them.
  unsigned short controlWord = 0;
  unsigned int mxcsr = 0;
  __asm__ volatile("fnstcw %0" : "=m"(controlWord));
  __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
  if (code == HC_ACTION && wParam == PM_REMOVE) {
    const MSG& message = *reinterpret_cast<const MSG*>(lParam);
    if (message.message == RegisterWindowMessageA(kFpProbeMessage))
      PostThreadMessageA(static_cast<DWORD>(message.wParam),
                         RegisterWindowMessageA(kFpReadingMessage), controlWord,
                         static_cast<LPARAM>(mxcsr));
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
