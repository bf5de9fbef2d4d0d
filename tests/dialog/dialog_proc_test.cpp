// The dialog procedure in-process, on the program's own dialog template and
// resources: what it answers the platform for each message, and what it
// leaves in the controls. The dialog runs modally through a forwarding
// procedure that records every answer; a script of steps, each run from a
// message posted when the one before is done, drives it from inside its own
// modal loop.
#include <gtest/gtest.h>
#include <windows.h>
// commctrl.h needs the types of windows.h first.
#include <commctrl.h>

#include <string>
#include <vector>

#include "window/resource.h"
#include "window/window.h"

// The procedure loads its icon from here: this test's own module, which
// carries the program's resources.
HINSTANCE g_hInstance = nullptr;

namespace {

// One call of the procedure as the platform made it.
struct Call {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  INT_PTR answer;
  int step;  // the step in progress, -1 between steps
};

using DialogCheck = void (*)(HWND dialog);

// One message sent to the dialog, with what the procedure must answer.
// prepare runs before it, check after it, both inside the dialog.
struct Step {
  std::string name;
  UINT message;
  WPARAM wParam;
  INT_PTR answer;
  DialogCheck prepare;
  DialogCheck check;
};

// Runs each script step from a posted message, so that the modal loop goes
// round between steps and would stop at once if a step ended the dialog.
constexpr UINT kRunStep = WM_APP;
// What the dialog ends with when it outlives the script's last step.
constexpr INT_PTR kOutlived = 77;
// An answer no procedure gives: the step's message never reached it.
constexpr INT_PTR kNotSeen = -99;

struct DialogRun {
  const std::vector<Step>* steps;
  std::size_t next;  // the step to run next
  int current;       // the step in progress, -1 between steps
  std::vector<Call> calls;
  std::vector<INT_PTR> answers;  // one per step run
  bool outlived;
};

DialogRun* g_run = nullptr;

void RunStep(HWND dialog, DialogRun& run) {
  if (run.next == run.steps->size()) {
    // The last step should have ended the dialog.
    run.outlived = true;
    EndDialog(dialog, kOutlived);
    return;
  }
  const Step& step = (*run.steps)[run.next];
  SCOPED_TRACE(step.name);
  run.current = static_cast<int>(run.next);
  if (step.prepare != nullptr) step.prepare(dialog);
  const std::size_t before = run.calls.size();
  SendMessageA(dialog, step.message, step.wParam, 0);
  // The procedure answers the step's message after any it caused itself,
  // so its record is the last one that matches.
  INT_PTR answer = kNotSeen;
  for (std::size_t i = run.calls.size(); i > before; --i) {
    const Call& call = run.calls[i - 1];
    if (call.message == step.message && call.wParam == step.wParam &&
        call.lParam == 0) {
      answer = call.answer;
      break;
    }
  }
  run.answers.push_back(answer);
  if (step.check != nullptr) step.check(dialog);
  run.current = -1;
  ++run.next;
  PostMessageA(dialog, kRunStep, 0, 0);
}

INT_PTR CALLBACK ForwardingProc(HWND dialog, UINT message, WPARAM wParam,
                                LPARAM lParam) {
  DialogRun& run = *g_run;
  if (message == kRunStep) {
    RunStep(dialog, run);
    return TRUE;
  }
  const INT_PTR answer = CalculatorDialogProc(dialog, message, wParam, lParam);
  run.calls.push_back({message, wParam, lParam, answer, run.current});
  if (message == WM_INITDIALOG) PostMessageA(dialog, kRunStep, 0, 0);
  // TRUE keeps the platform's default for WM_CLOSE (a posted IDCANCEL) out:
  // only the procedure itself can end the dialog there.
  return message == WM_CLOSE ? TRUE : answer;
}

// What the procedure answers any message: TRUE only for WM_INITDIALOG and
// for the two buttons' commands proper.
INT_PTR ContractAnswer(UINT message, WPARAM wParam) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && HIWORD(wParam) == 0 &&
      (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
    return TRUE;
  return FALSE;
}

class DialogProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // As WinMain does before its dialog.
    InitCommonControls();
    g_hInstance = GetModuleHandleA(nullptr);
  }

  // Runs the program's dialog through the script; gives DialogBoxParamA's
  // result after checking what every run must show.
  INT_PTR Run(const std::vector<Step>& steps) {
    DialogRun run = {&steps, 0, -1, {}, {}, false};
    g_run = &run;
    const INT_PTR result =
        DialogBoxParamA(g_hInstance, MAKEINTRESOURCEA(IDD_CALCULATOR), nullptr,
                        ForwardingProc, 0);
    g_run = nullptr;

    EXPECT_FALSE(run.outlived) << "the dialog outlived its last step";
    EXPECT_EQ(run.next, steps.size())
        << "the dialog ended on step: "
        << (run.next == 0 ? "none" : steps[run.next - 1].name);
    for (std::size_t i = 0; i < run.answers.size(); ++i)
      EXPECT_EQ(run.answers[i], steps[i].answer) << steps[i].name;

    int initDialogs = 0, destroys = 0;
    for (const Call& call : run.calls) {
      EXPECT_EQ(call.answer, ContractAnswer(call.message, call.wParam))
          << "message 0x" << std::hex << call.message << ", wParam 0x"
          << call.wParam;
      if (call.message == WM_INITDIALOG) ++initDialogs;
      if (call.message == WM_DESTROY) {
        ++destroys;
        // Ended with EndDialog: the platform destroys the dialog once its
        // loop is left, not the procedure during a step.
        EXPECT_EQ(call.step, -1) << "destroyed during a step";
      }
    }
    EXPECT_EQ(initDialogs, 1);
    EXPECT_EQ(destroys, 1);
    return result;
  }
};

std::string TextOf(HWND dialog, int id) {
  char text[512] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

bool IsShown(HWND dialog, int id) {
  return (GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

std::string LabelOf(HWND list, int index) {
  char label[64] = {};
  SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(index),
               reinterpret_cast<LPARAM>(label));
  return label;
}

// An edit box as the platform makes it, for the text limit nobody set.
LRESULT DefaultEditLimit(HWND dialog) {
  const HWND edit = CreateWindowExA(WS_EX_NOPARENTNOTIFY, "EDIT", "",
                                    WS_CHILD | ES_AUTOHSCROLL, 0, 0, 10, 10,
                                    dialog, nullptr, g_hInstance, nullptr);
  const LRESULT limit = SendMessageA(edit, EM_GETLIMITTEXT, 0, 0);
  DestroyWindow(edit);
  return limit;
}

void CheckOpened(HWND dialog) {
  const HICON calculator =
      LoadIconA(g_hInstance, MAKEINTRESOURCEA(IDI_CALCULATOR));
  ASSERT_NE(calculator, nullptr);
  EXPECT_EQ(SendMessageA(dialog, WM_GETICON, ICON_BIG, 0),
            reinterpret_cast<LRESULT>(calculator));
  EXPECT_EQ(SendMessageA(dialog, WM_GETICON, ICON_SMALL, 0), 0);

  const HICON warning = LoadIconA(nullptr, IDI_WARNING);
  ASSERT_NE(warning, nullptr);
  // Else the comparison below could not tell them apart.
  ASSERT_NE(warning, LoadIconA(nullptr, IDI_ERROR));
  const HWND indicator = GetDlgItem(dialog, IDC_ERROR_ICON);
  EXPECT_EQ(SendMessageA(indicator, STM_GETICON, 0, 0),
            reinterpret_cast<LRESULT>(warning));
  EXPECT_FALSE(IsShown(dialog, IDC_ERROR_ICON));

  const struct {
    int id;
    std::vector<std::string> labels;
  } lists[] = {
      {IDC_GENDER, {"Male", "Female"}},
      {IDC_LIFESTYLE,
       {"Sedentary", "Light Activity", "Moderate Activity", "Very Activity"}},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.id);
    const HWND box = GetDlgItem(dialog, list.id);
    ASSERT_EQ(SendMessageA(box, CB_GETCOUNT, 0, 0),
              static_cast<LRESULT>(list.labels.size()));
    for (std::size_t i = 0; i < list.labels.size(); ++i)
      EXPECT_EQ(LabelOf(box, static_cast<int>(i)), list.labels[i]);
    EXPECT_EQ(SendMessageA(box, CB_GETCURSEL, 0, 0), 0);
  }

  const LRESULT platformDefault = DefaultEditLimit(dialog);
  EXPECT_GT(platformDefault, 6);
  const struct {
    int id;
    LRESULT limit;
  } limits[] = {{IDC_AGE, 2},
                {IDC_WEIGHT, 6},
                {IDC_FEET, 6},
                {IDC_INCHES, 6},
                {IDC_RESULT, platformDefault}};
  for (const auto& box : limits)
    EXPECT_EQ(SendMessageA(GetDlgItem(dialog, box.id), EM_GETLIMITTEXT, 0, 0),
              box.limit)
        << box.id;
}

void FillForm(HWND dialog) {
  SetDlgItemTextA(dialog, IDC_AGE, "30");
  SetDlgItemTextA(dialog, IDC_WEIGHT, "150");
  SetDlgItemTextA(dialog, IDC_FEET, "5");
  SetDlgItemTextA(dialog, IDC_INCHES, "10");
}

// Nothing calculated and nothing reported.
void ExpectNoOutput(HWND dialog) {
  EXPECT_EQ(TextOf(dialog, IDC_RESULT), "");
  EXPECT_EQ(TextOf(dialog, IDC_ERROR_TEXT), "");
  EXPECT_FALSE(IsShown(dialog, IDC_ERROR_ICON));
}

void ExpectEstimate(HWND dialog) {
  EXPECT_EQ(TextOf(dialog, IDC_RESULT), "2017");
  EXPECT_EQ(TextOf(dialog, IDC_ERROR_TEXT), "");
  EXPECT_FALSE(IsShown(dialog, IDC_ERROR_ICON));
}

std::string CommandName(int id, int code) {
  return "WM_COMMAND " + std::to_string(id) + ", code " + std::to_string(code);
}

}  // namespace

TEST_F(DialogProcTest, OpensWithItsIconsListsAndLimitsAndCancelEndsWithZero) {
  const std::vector<Step> steps = {
      {"IDCANCEL, code 0", WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), TRUE,
       CheckOpened, nullptr},
  };
  EXPECT_EQ(Run(steps), 0);
}

TEST_F(DialogProcTest, OnlyCommandsProperAreHandledAndCloseEndsWithZero) {
  std::vector<Step> steps;
  steps.push_back({"form filled", WM_NULL, 0, FALSE, FillForm, nullptr});
  // From an accelerator (1) or with any other notification code: ignored.
  for (const int code : {1, 2, 0x0300, 0x8000, 0xFFFF})
    steps.push_back({CommandName(IDOK, code), WM_COMMAND,
                     MAKEWPARAM(IDOK, code), FALSE, nullptr, ExpectNoOutput});
  for (const int code : {1, 0xFFFF})
    steps.push_back({CommandName(IDCANCEL, code), WM_COMMAND,
                     MAKEWPARAM(IDCANCEL, code), FALSE, nullptr,
                     ExpectNoOutput});
  // Any other identifier, the dialog's controls and the other standard
  // buttons among them.
  for (const int id : {0, IDABORT, IDYES, IDCLOSE, IDC_GENDER, IDC_RESULT,
                       IDC_ERROR_ICON, 0xFFFF})
    steps.push_back({CommandName(id, 0), WM_COMMAND, MAKEWPARAM(id, 0), FALSE,
                     nullptr, ExpectNoOutput});
  const struct {
    const char* name;
    UINT message;
  } others[] = {{"WM_USER", WM_USER},
                {"WM_APP + 7", WM_APP + 7},
                {"WM_TIMER", WM_TIMER},
                {"WM_KEYDOWN", WM_KEYDOWN}};
  for (const auto& other : others)
    steps.push_back(
        {other.name, other.message, 1, FALSE, nullptr, ExpectNoOutput});
  steps.push_back({CommandName(IDOK, 0), WM_COMMAND, MAKEWPARAM(IDOK, 0), TRUE,
                   nullptr, ExpectEstimate});
  steps.push_back({"WM_CLOSE", WM_CLOSE, 0, FALSE, nullptr, nullptr});
  EXPECT_EQ(Run(steps), 0);
}

namespace {

// A weight of 256 spaces, "150" and a "9" as its 260th character: read whole
// it would be 1509 pounds, cut one short 15, and 150 only when exactly 259
// characters are read. The rest of the form is the worked example, whose
// estimate for 150 pounds is 2017.
const std::string kLongWeight = std::string(256, ' ') + "1509";

void FillFormWithLongWeight(HWND dialog) {
  FillForm(dialog);
  // WM_SETTEXT is not held to the edit's typing limit of 6.
  SetDlgItemTextA(dialog, IDC_WEIGHT, kLongWeight.c_str());
  EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_WEIGHT, WM_GETTEXTLENGTH, 0, 0),
            static_cast<LRESULT>(kLongWeight.size()))
      << "the edit does not hold the whole text";
}

}  // namespace

TEST_F(DialogProcTest, ReadsExactly259CharactersOfALongerFieldText) {
  const std::vector<Step> steps = {
      {"IDOK on a 260-character weight", WM_COMMAND, MAKEWPARAM(IDOK, 0), TRUE,
       FillFormWithLongWeight, ExpectEstimate},
      {"WM_CLOSE", WM_CLOSE, 0, FALSE, nullptr, nullptr},
  };
  EXPECT_EQ(Run(steps), 0);
}
