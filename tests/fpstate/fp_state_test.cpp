// The shipped exe's floating-point state, read inside its main thread by a
// message hook while the dialog waits for input: x87 at 53-bit precision,
// round to nearest, every exception masked (0x027F), and MXCSR at its
// default (0x1F80); on opening and after calculations, whose 64-bit
// truncation switches the x87 rounding for a moment.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/fpstate/fp_probe.h"
#include "tools/driver/driver.h"
#include "window/resource.h"

namespace {

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

std::string HookPath() {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string path = self;
  path.resize(path.find_last_of("\\/") + 1);
  return path + "fp_hook.dll";
}

struct FpState {
  unsigned controlWord;  // x87
  unsigned mxcsr;
};

constexpr unsigned kStartUpControlWord = 0x027F;
constexpr unsigned kStartUpMxcsr = 0x1F80;
// MXCSR's low six bits are sticky exception flags, not part of the setting:
// the estimate's own SSE arithmetic raises "inexact" (0x20).
constexpr unsigned kMxcsrFlags = 0x3F;

class ShippedExeFpState : public ::testing::Test {
 protected:
  void SetUp() override {
    // The readings come as thread messages: this thread needs its queue.
    MSG none;
    PeekMessageA(&none, nullptr, 0, 0, PM_NOREMOVE);
    ASSERT_TRUE(StartProgram(program_, ProgramPath())) << ProgramPath();
    const DWORD thread = GetWindowThreadProcessId(program_.dialog, nullptr);
    // The dialog runs on WinMain's thread.
    ASSERT_EQ(thread, program_.process.dwThreadId);
    module_ = LoadLibraryA(HookPath().c_str());
    ASSERT_NE(module_, nullptr) << HookPath();
    const FARPROC proc = GetProcAddress(module_, "GetMsgProc");
    ASSERT_NE(proc, nullptr);
    hook_ = SetWindowsHookExA(
        WH_GETMESSAGE,
        reinterpret_cast<HOOKPROC>(reinterpret_cast<void (*)()>(proc)), module_,
        thread);
    ASSERT_NE(hook_, nullptr);
  }

  void TearDown() override {
    if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
    KillProgram(program_);
    if (module_ != nullptr) FreeLibrary(module_);
  }

  // Has the program's thread take a probe from its queue: the state it had
  // then, while waiting for input.
  bool ReadState(FpState& state) {
    const UINT probe = RegisterWindowMessageA(kFpProbeMessage);
    const UINT reading = RegisterWindowMessageA(kFpReadingMessage);
    if (!PostMessageA(program_.dialog, probe, GetCurrentThreadId(), 0))
      return false;
    MSG message = {};
    if (!WaitUntil([&] {
          return PeekMessageA(&message, nullptr, reading, reading, PM_REMOVE) !=
                 FALSE;
        }))
      return false;
    state = {static_cast<unsigned>(message.wParam),
             static_cast<unsigned>(message.lParam)};
    return true;
  }

  void SetText(int id, const char* text) {
    SendMessageA(Control(program_, id), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(text));
  }

  RunningProgram program_ = {};
  HMODULE module_ = nullptr;
  HHOOK hook_ = nullptr;
};

}  // namespace

TEST_F(ShippedExeFpState, IsTheStartUpSettingWhileTheDialogWaits) {
  FpState state = {};
  ASSERT_TRUE(ReadState(state));
  EXPECT_EQ(Hex(state.controlWord), Hex(kStartUpControlWord));
  // No exception flag yet either.
  EXPECT_EQ(Hex(state.mxcsr), Hex(kStartUpMxcsr));

  const struct {
    const char* weight;
    const char* estimate;
  } calculations[] = {
      {"150", "2017"}, {"-150", "-214"}, {"1e9", "-1149933691"}};
  SetText(IDC_AGE, "30");
  SetText(IDC_FEET, "5");
  SetText(IDC_INCHES, "10");
  for (const auto& calculation : calculations) {
    SCOPED_TRACE(calculation.weight);
    SetText(IDC_WEIGHT, calculation.weight);
    SendMessageA(program_.dialog, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    ASSERT_EQ(TextOf(Control(program_, IDC_RESULT)), calculation.estimate);
    ASSERT_TRUE(ReadState(state));
    EXPECT_EQ(Hex(state.controlWord), Hex(kStartUpControlWord));
    EXPECT_EQ(Hex(state.mxcsr & ~kMxcsrFlags), Hex(kStartUpMxcsr))
        << "MXCSR " << Hex(state.mxcsr);
  }

  SendMessageA(program_.dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
  EXPECT_EQ(WaitForExit(program_), 0);
}
